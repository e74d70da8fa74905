// make-package --version V [--name FILE] RESOURCES_DIR OUT_DIR
// Builds a content-update package: every file under RESOURCES_DIR goes into OUT_DIR/FILE (default
// "update-V.zip") under "Resources/", and OUT_DIR/FILE.json records its version, size and SHA-256.
// OUT_DIR/manifest.json then lists every package of the folder, for servers and CDNs that serve the folder as static
// files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "kit/crypto/QMCryptUtils.h"
#include "network/MyAssetsManager.h"
#include "network/PackageUnpacker.h"
#include "network/PackageWriter.h"

namespace fs = std::filesystem;

namespace {

int usage() {
    std::fprintf(stderr, "usage: make-package --version V [--name FILE] RESOURCES_DIR OUT_DIR\n");
    return 2;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string version;
    std::string name;
    std::vector<std::string> positional;
    // Options may stand before, between or after the folders, and a repeated option takes its last
    // value. An option at the very end has no value, so it counts as a folder and the check below
    // sees one too many.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--version" && i + 1 < argc) {
            version = argv[++i];
        } else if (arg == "--name" && i + 1 < argc) {
            name = argv[++i];
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2 || version.empty()) {
        return usage();
    }
    // Checked before use because the version goes into the default file name and, without
    // escaping, into the JSON record.
    if (!network::MyAssetsManager::isVersionText(version)) {
        std::fprintf(stderr, "make-package: the version must be three numbers, like 1.2.5\n");
        return 2;
    }
    if (name.empty()) {
        name = "update-" + version + ".zip";
    }
    // manifest.json is reserved: the last step writes the folder's list under that name and would
    // replace the package.
    if (!network::MyAssetsManager::isPlainFileName(name) || name == "manifest.json") {
        std::fprintf(stderr, "make-package: \"%s\" is not a plain file name\n", name.c_str());
        return 2;
    }
    fs::path source = positional[0];
    fs::path out = positional[1];
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        std::fprintf(stderr, "make-package: %s is not a folder\n", source.c_str());
        return 1;
    }
    fs::create_directories(out, ec);

    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Must come before the regular file test, which follows links and would accept a link to a
        // file.
        if (it->is_symlink()) {
            std::fprintf(stderr, "make-package: %s is a symbolic link; packages hold plain files only\n",
                         it->path().c_str());
            return 1;
        }
        if (it->is_regular_file()) {
            // Kept relative to the source with forward slashes on every platform: res/game/a.qm1
            // under res becomes game/a.qm1 and later the entry Resources/game/a.qm1. Folders are
            // not recorded, so empty ones leave no trace.
            files.push_back(fs::relative(it->path(), source).generic_string());
        }
    }
    // Directory order is unspecified; sorting makes the entry order depend on the names alone.
    std::sort(files.begin(), files.end());
    std::string zipPath = (out / name).string();
    // The archive grows under a temporary name, so a run that fails while adding files leaves an
    // earlier package of the same name in place.
    std::string tempPath = zipPath + ".part";
    network::PackageWriter zip;
    if (!zip.open(tempPath)) {
        std::fprintf(stderr, "make-package: cannot write %s\n", tempPath.c_str());
        return 1;
    }
    for (const std::string& file : files) {
        std::string entry = "Resources/" + file;
        // The game refuses a package with one unsafe name, so refuse it here already.
        if (!network::PackageUnpacker::isSafeEntryName(entry)) {
            std::fprintf(stderr, "make-package: %s cannot go into a package (name)\n", file.c_str());
            fs::remove(tempPath, ec);
            return 1;
        }
        if (!zip.addFile(entry, (source / file).string())) {
            std::fprintf(stderr, "make-package: cannot add %s\n", file.c_str());
            fs::remove(tempPath, ec);
            return 1;
        }
    }
    // The order matters: the archive is renamed only once closing has succeeded, so an unfinished
    // one does not take the final name.
    if (!zip.close() || !engine::FileUtils::renameFile(tempPath, zipPath)) {
        std::fprintf(stderr, "make-package: cannot finish %s\n", zipPath.c_str());
        return 1;
    }
    // Digest and size are read from the renamed file, so the record describes the bytes that will
    // be served.
    std::string sha = kit::QMCryptUtils::SHA256FileDigest(zipPath);
    auto size = static_cast<long long>(fs::file_size(zipPath, ec));
    std::string record = "{\"version\":\"" + version + "\",\"file\":\"" + name + "\",\"size\":" + std::to_string(size) +
                         ",\"sha256\":\"" + sha + "\",\"files\":" + std::to_string(files.size()) + "}";
    if (!engine::FileUtils::writeFileAtomically(zipPath + ".json", record)) {
        std::fprintf(stderr, "make-package: cannot write %s.json\n", zipPath.c_str());
        return 1;
    }
    // The folder's manifest: every package record beside it, by file name.
    std::vector<std::string> records;
    // Runs after the new record is written, so this package is listed along with the earlier ones.
    for (const auto& entry : fs::directory_iterator(out, ec)) {
        std::string file = entry.path().filename().string();
        // The suffix has 9 characters, and the length test demands a name before it. In
        // update-1.2.5.zip.json, 21 characters long, the comparison starts at 12. manifest.json
        // does not match, so the list never includes itself.
        if (file.size() > 9 && file.compare(file.size() - 9, 9, ".zip.json") == 0) {
            records.push_back(file);
        }
    }
    // Sorted as text, not by version number: update-1.10.0 comes before update-1.2.0.
    std::sort(records.begin(), records.end());
    std::string manifest = "{\"packages\":[";
    for (size_t i = 0; i < records.size(); ++i) {
        // Records are pasted in as they stand, since each is already a JSON object; the comma goes
        // before all but the first.
        manifest += (i ? "," : "") + readAll(out / records[i]);
    }
    manifest += "]}";
    // Written last, so the new package and its record are in place before the list names them.
    if (!engine::FileUtils::writeFileAtomically((out / "manifest.json").string(), manifest)) {
        std::fprintf(stderr, "make-package: cannot write manifest.json\n");
        return 1;
    }
    std::printf("%s: %zu files, %lld bytes, sha256 %s\n", zipPath.c_str(), files.size(), size, sha.c_str());
    return 0;
}
