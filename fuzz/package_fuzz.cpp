// Update packages come from the network: unpacking arbitrary bytes must never crash, never write outside the
// destination folder, and leave nothing behind when it fails.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "network/PackageUnpacker.h"

namespace {

std::string gRoot;

bool isEmptyFolder(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        return true;
    }
    int count = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        count += (name != "." && name != "..") ? 1 : 0;
    }
    ::closedir(dir);
    return count == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    char pattern[] = "/tmp/package-fuzz-XXXXXX";
    gRoot = std::string(::mkdtemp(pattern)) + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string zip = gRoot + "p.zip";
    std::string dest = gRoot + "dest/";
    {
        std::ofstream out(zip, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    network::UnpackLimits limits;
    limits.maxTotalBytes = 4 << 20;
    limits.maxEntryBytes = 1 << 20;
    limits.maxEntries = 1000;
    std::string error;
    bool ok = network::PackageUnpacker(limits).unpack(zip, dest, error);
    if (!ok && !isEmptyFolder(dest)) {
        std::abort();  // a failed package left files behind
    }
    // Only the package file and the destination may exist in the root.
    DIR* dir = ::opendir(gRoot.c_str());
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "p.zip" && name != "dest") {
            std::abort();  // something was written beside the destination
        }
    }
    ::closedir(dir);
    engine::FileUtils::removeDirectory(dest);
    return 0;
}
