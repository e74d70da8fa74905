/*
 * Turns the text of a texture atlas into pages and regions that can be looked up by name. The
 * public entry points differ in how a page gets its image: through a loader callback, or decoded
 * now and made into a texture later by createPendingTextures(). Both go through parseWith(), which
 * first collects pages and regions line by line, then settles the page sizes, and last checks the
 * regions against those sizes and works out their texture coordinates. Regions refer to their page
 * by index into the atlas's page list.
 */
#include "engine/skeleton/SkeletonAtlas.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

// Strips carriage returns as well as blanks, so files with Windows line endings parse the same and
// a line holding just "\r" counts as blank.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Up to `count` comma-separated numbers; answers how many were read. Non-numbers read as 0.
int readNumbers(std::string_view value, float* out, int count) {
    // A short list leaves the rest of `out` as the caller set it: "5" with count 2 writes one
    // value and answers 1, while "1,,3" reads as 1, 0, 3.
    int n = 0;
    while (n < count && !value.empty()) {
        const size_t comma = value.find(',');
        const std::string piece(trim(value.substr(0, comma)));
        char* end = nullptr;
        const double number = std::strtod(piece.c_str(), &end);
        out[n++] = (end != piece.c_str() && std::isfinite(number)) ? static_cast<float>(number) : 0.0f;
        if (comma == std::string_view::npos) {
            break;
        }
        value.remove_prefix(comma + 1);
    }
    return n;
}

// A page side from the text: larger than any texture can be is as good as no size.
int pageSide(float value) {
    // The result 0 means "unknown" and makes parseWith() fail unless an image supplies the size;
    // 1024 stays 1024, while 0.5 and 70000 both give 0.
    return value >= 1.0f && value <= 65536.0f ? static_cast<int>(value) : 0;
}

// A region whose texture coordinates are still to be worked out, with a note of whether the text
// gave its unstripped size.
struct PendingRegion {
    AtlasRegion region;
    bool hasOriginal = false;
};

}  // namespace

// A loaded texture's pixel size replaces the one in the text. With no loader or no texture, the
// page keeps the size from its "size" line, so an atlas can be parsed without images.
std::shared_ptr<SkeletonAtlas> SkeletonAtlas::parse(std::string_view text, const std::string& folder,
                                                    const std::string& source, const TextureLoader& loader) {
    return parseWith(text, source, [&](AtlasPage& page) {
        if (Texture2D* texture = loader ? loader(page.name, folder) : nullptr) {
            page.texture = texture;
            page.width = texture->getPixelsWide();
            page.height = texture->getPixelsHigh();
        }
    });
}

// `preparePage` runs once per page after all the text is read, and may set the page's size and
// image. It is called before this method returns, so it may capture the caller's locals by
// reference.
std::shared_ptr<SkeletonAtlas> SkeletonAtlas::parseWith(std::string_view text, const std::string& source,
                                                        const std::function<void(AtlasPage&)>& preparePage) {
    auto atlas = std::make_shared<SkeletonAtlas>();
    std::vector<PendingRegion> pending;
    bool inPage = false;
    bool inRegion = false;
    size_t pos = 0;
    int lineNumber = 0;
    while (pos <= text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string_view raw =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // Moving past the end after the last line stops the loop, so a final line without a
        // newline is still read.
        pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNumber;
        const std::string_view line = trim(raw);
        if (line.empty()) {
            // A blank line closes the page, so the next non-blank line is taken as a page name,
            // even if it contains a colon.
            inPage = false;
            inRegion = false;
            continue;
        }
        const size_t colon = line.find(':');
        if (!inPage) {
            AtlasPage page;
            page.name = std::string(line);
            atlas->pages_.push_back(std::move(page));
            inPage = true;
            inRegion = false;
            continue;
        }
        // Inside a page, a line without a colon starts a region; the "key: value" lines after it
        // belong to that region until the next name or blank line.
        if (colon == std::string_view::npos) {
            PendingRegion region;
            region.region.name = std::string(line);
            region.region.page = static_cast<int>(atlas->pages_.size()) - 1;
            pending.push_back(std::move(region));
            inRegion = true;
            continue;
        }
        const std::string_view key = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        float numbers[4] = {0, 0, 0, 0};
        // Before the first region name, keys describe the page itself.
        if (!inRegion) {
            AtlasPage& page = atlas->pages_.back();
            if (key == "size") {
                // Both sides are needed; with just one number the size stays unknown.
                if (readNumbers(value, numbers, 2) == 2) {
                    page.width = pageSide(numbers[0]);
                    page.height = pageSide(numbers[1]);
                }
            } else if (key == "format") {
                page.format = std::string(value);
            } else if (key == "filter") {
                // The first name alone decides: "Linear,Linear" and "LinearMipMapLinear,Linear"
                // are linear, "Nearest,Linear" is not.
                page.linearFilter = value.substr(0, 6) == "Linear";
            }
            continue;  // repeat, pma, scale: nothing to do here
        }
        PendingRegion& current = pending.back();
        AtlasRegion& r = current.region;
        if (key == "rotate") {
            r.rotate = value == "true" || value == "90";
        } else if (key == "xy") {
            readNumbers(value, numbers, 2);
            r.x = numbers[0];
            r.y = numbers[1];
        } else if (key == "size") {
            readNumbers(value, numbers, 2);
            r.width = numbers[0];
            r.height = numbers[1];
        } else if (key == "bounds") {
            readNumbers(value, numbers, 4);
            r.x = numbers[0];
            r.y = numbers[1];
            r.width = numbers[2];
            r.height = numbers[3];
        } else if (key == "orig") {
            readNumbers(value, numbers, 2);
            r.originalWidth = numbers[0];
            r.originalHeight = numbers[1];
            current.hasOriginal = true;
        } else if (key == "offset") {
            readNumbers(value, numbers, 2);
            r.offsetX = numbers[0];
            r.offsetY = numbers[1];
        } else if (key == "offsets") {
            readNumbers(value, numbers, 4);
            r.offsetX = numbers[0];
            r.offsetY = numbers[1];
            r.originalWidth = numbers[2];
            r.originalHeight = numbers[3];
            current.hasOriginal = true;
        } else if (key == "index") {
            r.index = static_cast<int>(std::strtol(std::string(value).c_str(), nullptr, 10));
        }
    }
    if (atlas->pages_.empty()) {
        logError("skeleton", "%s: the atlas has no page", source.c_str());
        return nullptr;
    }
    for (AtlasPage& page : atlas->pages_) {
        // Sizes must be final before the regions are handled, since the bounds check and the
        // division below depend on them.
        preparePage(page);
        if (page.width <= 0 || page.height <= 0) {
            logError("skeleton", "%s: the page %s has no size and no image to take one from", source.c_str(),
                     page.name.c_str());
            return nullptr;
        }
    }
    for (PendingRegion& p : pending) {
        AtlasRegion& r = p.region;
        const AtlasPage& page = atlas->pages_[static_cast<size_t>(r.page)];
        // The region's width and height describe the upright picture, so a rotated one swaps them
        // for its place in the page. A 30x50 region rotated at x = 220 needs 220 + 50 = 270 pixels
        // and is dropped from a page 256 wide.
        const float packedW = r.rotate ? r.height : r.width;
        const float packedH = r.rotate ? r.width : r.height;
        if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0 || r.x + packedW > static_cast<float>(page.width) ||
            r.y + packedH > static_cast<float>(page.height)) {
            logError("skeleton", "%s: the region %s (%g,%g %gx%g) lies outside its page %s (%dx%d); dropped",
                     source.c_str(), r.name.c_str(), r.x, r.y, packedW, packedH, page.name.c_str(), page.width,
                     page.height);
            continue;
        }
        // Without an original size nothing was stripped, so the kept part is the whole picture.
        if (!p.hasOriginal) {
            r.originalWidth = r.width;
            r.originalHeight = r.height;
        }
        const auto pw = static_cast<float>(page.width);
        const auto ph = static_cast<float>(page.height);
        // Page sizes are above zero here. On a page 256 wide, x = 64 with a packed width of 128
        // gives u = 0.25 and u2 = 0.75.
        r.u = r.x / pw;
        r.v = r.y / ph;
        r.u2 = (r.x + packedW) / pw;
        r.v2 = (r.y + packedH) / ph;
        atlas->regions_.push_back(std::move(r));
    }
    return atlas;
}

std::shared_ptr<SkeletonAtlas> SkeletonAtlas::createFromFile(const std::string& file, const TextureLoader& loader) {
    FileUtils* files = FileUtils::getInstance();
    const std::string text = files->getStringFromFile(file);
    if (text.empty()) {
        logError("skeleton", "%s: the atlas file is missing or empty", file.c_str());
        return nullptr;
    }
    const size_t slash = file.find_last_of('/');
    // The slash is kept so that a page name can be appended directly: "ui/hero.atlas" gives "ui/".
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    return parse(text, folder, file, loader);
}

SkeletonAtlas::TextureLoader SkeletonAtlas::textureCacheLoader() {
    return [](const std::string& pageName, const std::string& folder) -> Texture2D* {
        return TextureCache::getInstance()->addImage(folder + pageName);
    };
}

std::shared_ptr<SkeletonAtlas> SkeletonAtlas::createFromFileDeferred(const std::string& file) {
    const std::string text = FileUtils::getInstance()->getStringFromFile(file);
    if (text.empty()) {
        logError("skeleton", "%s: the atlas file is missing or empty", file.c_str());
        return nullptr;
    }
    const size_t slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    // Decoding is thread-safe; making the texture waits for the main thread.
    return parseWith(text, file, [&folder, &file](AtlasPage& page) {
        auto image = std::make_shared<Image>();
        // A failed decode is not fatal by itself: the page keeps the size from its text, and
        // parseWith() fails if there was none.
        if (!image->initWithImageFile(folder + page.name)) {
            logError("skeleton", "%s: the image %s of an atlas page did not load", file.c_str(), page.name.c_str());
            return;
        }
        page.width = image->getWidth();
        page.height = image->getHeight();
        page.pendingImage = std::move(image);
    });
}

// Finishes an atlas made by createFromFileDeferred(). Pages that already have a texture keep it,
// and a second call finds no pending images and changes nothing.
void SkeletonAtlas::createPendingTextures() {
    for (AtlasPage& page : pages_) {
        if (page.pendingImage && !page.texture) {
            Texture2D::Options options;
            options.filter = page.linearFilter ? Texture2D::Filter::Linear : Texture2D::Filter::Nearest;
            page.texture = Texture2D::createWithImage(*page.pendingImage, options);
        }
        // Releases this page's hold on the decoded pixels whether or not a texture was made, so a
        // page is not tried again.
        page.pendingImage.reset();
    }
}

// Linear search in file order, so of several regions with one name the first wins. The pointer
// leads into regions_ and is good only while the atlas lives; attachments store it.
const AtlasRegion* SkeletonAtlas::findRegion(std::string_view name) const {
    for (const AtlasRegion& region : regions_) {
        if (region.name == name) {
            return &region;
        }
    }
    return nullptr;
}

}  // namespace engine
