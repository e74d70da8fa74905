/*
 * Turns command-line arguments into one converted photo or a batch of numbered pictures, and
 * reports the outcome as text on two streams plus an exit code. Control runs from runCommandLine
 * through parseArguments, which fills an Options, to runPhoto or runGenerate. The photo path
 * builds its output in memory and touches the output folder last, so an earlier failure leaves
 * existing files alone. The batch path hands the conversion to PixelUtils::generatePixelData and
 * prints progress from a callback. Both keep the engine's log silent while they run.
 */
#include "ConvertTool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "Preview.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "model/PicturePaths.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "model/PixelUtils.h"

namespace convert {
namespace {

namespace fs = std::filesystem;

// Compressed photos far beyond this are not photos the tool can use; refusing them spares reading them whole.
constexpr long long kMaxFileBytes = 256ll * 1024 * 1024;

/// A failure with its one-line reason.
struct Failure {
    // Holds neither the program name nor a newline; runPhoto adds both when it prints the line.
    std::string message;
};

// Accepts the text only if std::from_chars consumes all of it: "4x" stops at the x, so ptr differs
// from end, and a number too big for long long sets ec. Leading blanks and a plus sign are refused
// as well. value is written on success alone, so a default in it survives a bad argument. lo and
// hi must lie within int for the cast to keep the number.
bool parseInt(const std::string& text, long long lo, long long hi, int& value) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end || v < lo || v > hi) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

// Splits at the first three commas and takes the rest as the fourth number. "1,2,3" fails because
// the third search finds no comma, and "1,2,3,4,5" fails because parseInt stops at the comma in
// "4,5". A position of zero is allowed, a size of zero is not; whether the rectangle lies inside
// the photo cannot be told here.
bool parseCrop(const std::string& text, model::PixelRect& rect) {
    int values[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos) {
            return false;
        }
        if (!parseInt(text.substr(start, comma - start), 0, 1 << 30, values[i])) {
            return false;
        }
        start = comma + 1;
    }
    rect = {values[0], values[1], values[2], values[3]};
    return rect.width >= 1 && rect.height >= 1;
}

// Engine log lines are kept out of the tool's output: every failure reaches the user as its own one-line reason.
class QuietLog {
public:
    // The sink that was in place is kept, so the destructor can put it back on whichever return
    // path ends the run.
    QuietLog() {
        previous_ = engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    }
    ~QuietLog() { engine::setLogSink(std::move(previous_)); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    engine::LogSink previous_;
};

// "out" and "pic.qm1" give "out/pic.qm1"; a folder that already ends in a slash gets no second
// one.
std::string joinPath(const std::string& dir, const std::string& file) {
    return dir.empty() || dir.back() == '/' ? dir + file : dir + "/" + file;
}

// The photo's bytes: the file mapped read-only where the system can, else read into memory.
class PhotoBytes {
public:
    PhotoBytes() = default;
    ~PhotoBytes() { release(); }
    // The destructor unmaps, so a copy would unmap the same pages twice.
    PhotoBytes(const PhotoBytes&) = delete;
    PhotoBytes& operator=(const PhotoBytes&) = delete;

    // Maps path (a regular file of size bytes) read-only, its pages filled at once: no copy and no fault per page.
    bool map(const std::string& path, size_t size) {
        // mmap refuses a length of zero, so an empty file goes to the fallback in readPhoto.
        if (size == 0) {
            return false;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        // mmap reports failure as MAP_FAILED, not null. The descriptor can already be closed here
        // because a mapping keeps its own reference to the file.
        if (p == MAP_FAILED) {
            return false;
        }
        // Set after success alone: a non-null mapped_ is what makes data(), size() and release()
        // use the mapping.
        mapped_ = p;
        size_ = size;
        return true;
    }
    std::string& text() { return text_; }
    // The pointer holds until release() or the destructor, so whatever reads through it must be
    // done by then.
    const uint8_t* data() const {
        return mapped_ ? static_cast<const uint8_t*>(mapped_) : reinterpret_cast<const uint8_t*>(text_.data());
    }
    size_t size() const { return mapped_ ? size_ : text_.size(); }
    // Can be called repeatedly: the null pointer stops a second munmap when the destructor follows
    // an explicit call. size_ may stay stale, as size() reads it only while something is mapped.
    void release() {
        if (mapped_) {
            ::munmap(mapped_, size_);
            mapped_ = nullptr;
        }
        text_ = std::string();
    }

private:
    void* mapped_ = nullptr;
    size_t size_ = 0;
    std::string text_;
};

// Reads the photo's bytes, or says why not.
bool readPhoto(const std::string& path, PhotoBytes& bytes, Failure& failure) {
    // The checks use metadata alone, before a byte is read. stat follows links, so a link to a
    // regular file passes, while a pipe is refused before open could block on it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        failure.message = "cannot open " + path + ": no such file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        failure.message = "cannot open " + path + ": not a file";
        return false;
    }
    if (st.st_size > kMaxFileBytes) {
        failure.message = "cannot use " + path + ": the file is larger than 256 MiB";
        return false;
    }
    if (bytes.map(path, size_t(st.st_size))) {
        return true;
    }
    // Reached for an empty file or one that cannot be mapped. An empty photo is not refused here
    // but later, by the decoder.
    if (!engine::FileUtils::getInstance()->getContents(fs::absolute(path).string(), bytes.text())) {
        failure.message = "cannot read " + path;
        return false;
    }
    return true;
}

// The name is joined to the folder as it stands, so a slash in it would let the files land
// elsewhere.
bool validName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Works in stages: load, settle the name, convert, serialize, draw, and only then create the
// folder and write. Each stage returns at its first error, with 2 for something the command line
// can mend and 1 otherwise. The summary is printed after the write, so out stays empty when the
// run fails.
int runPhoto(const Options& o, std::ostream& out, std::ostream& err) {
    QuietLog log;
    Failure failure;
    PhotoBytes bytes;
    if (!readPhoto(o.photo, bytes, failure)) {
        err << "pixelart-convert: " << failure.message << "\n";
        return 1;
    }
    // A stem can be unfit as a name too: "...png" has the stem "..", which validName refuses.
    // Checking before the conversion saves doing that work for nothing.
    const std::string name = o.name.empty() ? fs::path(o.photo).stem().string() : o.name;
    if (!validName(name)) {
        err << "pixelart-convert: cannot name the picture '" << name << "'; give --name NAME\n";
        return 2;
    }
    // parseArguments lets just one of --cells and --block through, so the other field is 0 here.
    model::PhotoOptions options;
    options.cells = o.cells;
    options.blockSize = o.block;
    options.maxColors = o.colors;
    options.hasCrop = o.hasCrop;
    options.crop = o.crop;
    options.importSide = kImportSide;
    const model::PhotoResult result = model::PhotoPipeline::convertEncoded(bytes.data(), bytes.size(), options);
    if (!result.ok()) {
        // Options that do not suit this photo, such as a crop beyond its edge, count as a bad
        // command line, and their message stands without the photo's path.
        const bool badOptions = result.status == model::PhotoResult::Status::BadOptions;
        err << "pixelart-convert: " << (badOptions ? "" : "cannot use " + o.photo + ": ") << result.error << "\n";
        return badOptions ? 2 : 1;
    }
    // The bytes are not read again, so giving them up here spares holding them while the preview
    // is drawn and encoded.
    bytes.release();
    const model::PixelImage& picture = *result.picture;
    std::ostringstream what;
    what << o.photo << ": " << result.photoWidth << "x" << result.photoHeight << " pixels";
    // Crop and scaled size are told just for --cells, because --block uses the image unscaled.
    if (o.cells > 0) {
        what << ", crop " << result.crop.width << "x" << result.crop.height << " at " << result.crop.x << ","
             << result.crop.y << " scaled to " << result.scaledWidth << "x" << result.scaledHeight;
    }

    const model::PixelMap map(picture);
    const std::string dir = o.outDir.empty() ? "." : o.outDir;
    // paths and texts run in parallel: entry i of one belongs to entry i of the other, so the
    // preview has to be appended to both.
    std::vector<std::string> paths = {joinPath(dir, name + ".qm1"), joinPath(dir, name + ".qm2")};
    std::vector<std::string> texts = {model::PixelImage::serialize(picture), model::PixelMap::serialize(map)};
    if (o.preview) {
        const engine::Image preview =
            renderPreview(picture, o.grey, previewCellPixels(picture.getImageWidth(), picture.getImageHeight()));
        std::string png;
        // renderPreview answers with an empty image when it has no grid to draw, hence the width
        // test before encoding.
        if (preview.getWidth() == 0 || !preview.encodePNG(png)) {
            err << "pixelart-convert: cannot draw the preview\n";
            return 1;
        }
        paths.push_back(joinPath(dir, name + ".png"));
        texts.push_back(std::move(png));
    }
    // Comes after the conversion and the drawing, so a refused photo does not leave a new empty
    // folder behind.
    if (!engine::FileUtils::createDirectory(dir)) {
        err << "pixelart-convert: cannot create the folder " << dir << "\n";
        return 1;
    }
    std::vector<engine::FileToWrite> files;
    for (size_t i = 0; i < paths.size(); ++i) {
        files.push_back({paths[i], texts[i]});
    }
    // Not synced: the tool's files can be made again, and the renames still never leave a damaged file.
    std::string why;
    if (!engine::FileUtils::writeFilesTogether(files, &why, {false})) {
        err << "pixelart-convert: " << why << "\n";
        return 1;
    }

    out << what.str() << "\n";
    out << "grid " << picture.getImageWidth() << " x " << picture.getImageHeight() << " cells of " << result.blockSize
        << " pixels, " << map.getPixelCount() << " cells, " << picture.getDataMap().size() << " colours (at most "
        << o.colors << ")\n";
    out << "wrote";
    for (const std::string& p : paths) {
        out << " " << p;
    }
    out << "\n";
    return 0;
}

// A first pass counts which of the 100 names exist; that count is the total in the progress lines
// and the yardstick for the exit code. Pictures that convert stay written even if others fail, and
// the run then still returns 1. The reason for each failed picture goes to out, while err gets one
// line with their number.
int runGenerate(const Options& o, std::ostream& out, std::ostream& err) {
    QuietLog log;
    const std::string folder = fs::absolute(o.generateFolder).lexically_normal().string();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        err << "pixelart-convert: cannot open the folder " << o.generateFolder << "\n";
        return 1;
    }
    int present = 0;
    for (int i = 1; i <= 100; ++i) {
        char file[16];
        // %02d pads to at least two digits: 1 gives pic_01.png and 100 gives pic_100.png, whose 11
        // characters and closing null fit the buffer.
        std::snprintf(file, sizeof file, "pic_%02d.png", i);
        present += fs::exists(fs::path(folder) / file, ec) ? 1 : 0;
    }
    if (present == 0) {
        err << "pixelart-convert: no pic_01.png .. pic_100.png in " << o.generateFolder << "\n";
        return 1;
    }
    const std::string outDir =
        o.outDir.empty() ? model::PicturePaths::categoryDataFolder(folder) : fs::absolute(o.outDir).string();
    int done = 0;
    const int written =
        model::PixelUtils::generatePixelData(folder, outDir, [&](const std::string& input, const std::string& why) {
            ++done;
            const std::string file = fs::path(input).filename().string();
            // An empty reason marks success.
            if (why.empty()) {
                out << "[" << done << "/" << present << "] " << file << " -> " << fs::path(file).stem().string()
                    << ".qm1, .qm2\n";
            } else {
                out << "[" << done << "/" << present << "] " << file << " failed: " << why << "\n";
            }
            // Shows each line as its picture finishes, even when out is a buffered pipe or file.
            out.flush();
        });
    if (written < 0) {
        err << "pixelart-convert: cannot create the folder " << outDir << "\n";
        return 1;
    }
    out << written << " of " << present << " pictures written to " << outDir << "\n";
    if (written < present) {
        err << "pixelart-convert: " << (present - written) << " pictures could not be converted\n";
        return 1;
    }
    return 0;
}

}  // namespace

// The limits are typed out here and in the messages of parseArguments, so a change to kMaxCells,
// kMaxColors or the default of 50 has to be repeated in both.
std::string usage() {
    return "usage: pixelart-convert PHOTO --cells N [--colors K] [--crop X,Y,W,H] [--out DIR] [--name NAME]\n"
           "                        [--grey] [--no-preview]\n"
           "       pixelart-convert PHOTO --block B [--colors K] [--out DIR] [--name NAME] [--grey] [--no-preview]\n"
           "       pixelart-convert --generate FOLDER [--out DIR]\n"
           "\n"
           "Turns a photo into a numbered picture: NAME.qm1 (the picture), NAME.qm2 (its colouring state, nothing\n"
           "painted) and NAME.png (a preview with the palette numbers).\n"
           "  --cells N      cells across, 1 to 100; the crop is scaled like the photo import does\n"
           "  --block B      instead of --cells: B x B pixels of the image as it is make one cell\n"
           "  --colors K     at most K palette colours, 1 to 256 (default 50)\n"
           "  --crop X,Y,W,H the part of the photo to use, in pixels (default: the centred square)\n"
           "  --out DIR      the folder for the files (default: the current folder)\n"
           "  --name NAME    the files' name (default: the photo's file name without extension)\n"
           "  --grey         grey preview, as the board shows unpainted cells\n"
           "  --no-preview   do not write NAME.png\n"
           "  --generate     convert FOLDER/pic_01.png .. pic_100.png with 20 colours, one cell per pixel\n";
}

// Walks the arguments once, then checks the combinations that depend on all of them. A repeated
// option keeps its last value. --help ends the walk at once: what follows it goes unread, but a
// mistake before it is still reported. On failure o may be partly filled, so callers should look
// at error alone.
bool parseArguments(const std::vector<std::string>& args, Options& o, std::string& error) {
    o = Options();
    // These flags record that an option was typed, which its value cannot show: --colors 50 looks
    // just like the default.
    bool cellsGiven = false, blockGiven = false, generate = false, colorsGiven = false, nameGiven = false;
    bool styleGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i past the value, so the loop does not take it for a photo or an option. A single
        // dash is let through: "-5" reaches parseInt and fails its range there.
        auto value = [&](std::string& v) {
            // A following option means the value was left out.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.mode = Options::Mode::Help;
            return true;
        } else if (a == "--cells") {
            if (!value(v)) {
                return false;
            }
            if (!parseInt(v, 1, kMaxCells, o.cells)) {
                error = "--cells must be a whole number from 1 to 100, not '" + v + "'";
                return false;
            }
            cellsGiven = true;
        } else if (a == "--block") {
            if (!value(v)) {
                return false;
            }
            // The bound keeps the number within int; whether the resulting grid fits the board
            // depends on the image, which is not open yet.
            if (!parseInt(v, 1, 1 << 30, o.block)) {
                error = "--block must be a whole number of pixels, at least 1, not '" + v + "'";
                return false;
            }
            blockGiven = true;
        } else if (a == "--colors") {
            if (!value(v)) {
                return false;
            }
            if (!parseInt(v, 1, kMaxColors, o.colors)) {
                error = "--colors must be a whole number from 1 to 256, not '" + v + "'";
                return false;
            }
            colorsGiven = true;
        } else if (a == "--crop") {
            if (!value(v)) {
                return false;
            }
            if (!parseCrop(v, o.crop)) {
                error = "--crop must be X,Y,W,H in pixels with W and H at least 1, not '" + v + "'";
                return false;
            }
            o.hasCrop = true;
        } else if (a == "--out") {
            if (!value(o.outDir)) {
                return false;
            }
            // An empty outDir stands for a folder not given, so without this test an empty
            // argument would silently choose the default one.
            if (o.outDir.empty()) {
                error = "--out needs a folder";
                return false;
            }
        } else if (a == "--name") {
            if (!value(o.name)) {
                return false;
            }
            if (!validName(o.name)) {
                error = "--name must be a plain file name, not '" + o.name + "'";
                return false;
            }
            nameGiven = true;
        } else if (a == "--grey") {
            o.grey = true;
            styleGiven = true;
        } else if (a == "--no-preview") {
            o.preview = false;
            styleGiven = true;
        } else if (a == "--generate") {
            if (!value(o.generateFolder)) {
                return false;
            }
            // A lone "-" does not match the next test and so counts as a photo path.
            generate = true;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (o.photo.empty()) {
            o.photo = a;
        } else {
            error = "one photo at a time ('" + o.photo + "' and '" + a + "')";
            return false;
        }
    }
    // Batch mode has fixed settings, so options that would have no effect are refused rather than
    // ignored.
    if (generate) {
        if (!o.photo.empty() || cellsGiven || blockGiven || colorsGiven || o.hasCrop || nameGiven || styleGiven) {
            error = "--generate takes only a folder and --out";
            return false;
        }
        o.mode = Options::Mode::Generate;
        return true;
    }
    if (o.photo.empty()) {
        error = "no photo given";
        return false;
    }
    // Equal flags mean both or neither were given; either way the cell size is not settled, and
    // the flag's value picks the fitting message.
    if (cellsGiven == blockGiven) {
        error = cellsGiven ? "give --cells or --block, not both" : "give --cells N or --block B";
        return false;
    }
    if (blockGiven && o.hasCrop) {
        error = "--crop goes with --cells; --block converts the whole image";
        return false;
    }
    return true;
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    std::string error;
    if (!parseArguments(args, options, error)) {
        err << "pixelart-convert: " << error << " (see --help)\n";
        return 2;
    }
    switch (options.mode) {
        case Options::Mode::Help:
            out << usage();
            return 0;
        case Options::Mode::Generate:
            return runGenerate(options, out, err);
        case Options::Mode::Photo:
            break;
    }
    return runPhoto(options, out, err);
}

}  // namespace convert
