// Screen capture: the last capture (an image in memory, or the file it came from) and the ways to save it.
#include <ctime>
#include <memory>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/RenderTexture.h"
#include "framework/utils/KZUtils.h"

namespace framework {

// Raised and lowered by CaptureScope only, so in this file the three flags hold non-default values
// just while a capture is being rendered.
bool KZUtils::s_isCaptureScreen = false;
bool KZUtils::s_isCaptureScreenFrameSize = false;
engine::Vec2 KZUtils::s_isCaptureScreenOffset;

namespace {

constexpr const char* kTag = "KZUtils";

// At most one of the two members is set: a capture taken in memory clears file, one taken from a
// file resets image, and both empty means there is no capture. The methods below test image first
// and file second.
struct CaptureState {
    // Colours not premultiplied, as image files hold them.
    std::unique_ptr<engine::Image> image;
    // Doubles as the key under which the texture cache holds the texture of a capture that came
    // from a file.
    std::string file;
};

// The static is built on the first call, so no order of initialisation between source files
// matters.
CaptureState& capture() {
    static CaptureState state;
    return state;
}

/// Restores the flags and the node's placement however the capture ends.
class CaptureScope {
public:
    // Copies the placement before the capture can change it, and raises the flags so that code run
    // during the render can read that a capture is going on and where the node stood.
    CaptureScope(engine::Node& node, bool frameSize)
        : node_(node),
          scaleX_(node.getScaleX()),
          scaleY_(node.getScaleY()),
          anchor_(node.getAnchorPoint()),
          position_(node.getPosition()) {
        KZUtils::s_isCaptureScreen = true;
        KZUtils::s_isCaptureScreenFrameSize = frameSize;
        KZUtils::s_isCaptureScreenOffset = node.getPosition();
    }
    ~CaptureScope() {
        KZUtils::s_isCaptureScreen = false;
        KZUtils::s_isCaptureScreenFrameSize = false;
        KZUtils::s_isCaptureScreenOffset = engine::Vec2();
        node_.setScale(scaleX_, scaleY_);
        node_.setAnchorPoint(anchor_);
        node_.setPosition(position_);
    }
    // A copy would restore the node and lower the flags a second time, perhaps in the middle of a
    // capture.
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;

private:
    // A plain reference, so the node must outlive the scope.
    engine::Node& node_;
    float scaleX_, scaleY_;
    engine::Vec2 anchor_, position_;
};

bool encode(const engine::Image& image, bool jpeg, std::string& out) {
    return jpeg ? image.encodeJPEG(out) : image.encodePNG(out);
}

}  // namespace

// Renders the node into an image, registers the image as a texture under one fixed key, and only
// then makes it the last capture. Each early return gives null and leaves the previous capture as
// it was.
engine::Texture2D* KZUtils::captureScreen(engine::Node* node, const engine::Rect& rect, bool frameSize) {
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();
    if (node == nullptr || renderer == nullptr) {
        engine::logDebug(kTag, "%s: %s", "captureScreen", node == nullptr ? "no node" : "no renderer");
        return nullptr;
    }
    // An empty rect stands for the whole visible area.
    const engine::Rect area = rect.isEmpty() ? director->getVisibleRect() : rect;
    engine::CaptureOptions options;
    options.scale = frameSize ? director->getScaleX() : 1.0f;
    // Plain colours are kept so that each later save can still choose whether to premultiply them.
    options.unpremultiply = true;
    auto image = std::make_unique<engine::Image>();
    bool captured = false;
    {
        // The inner block ends the scope right after the render, so the node is back in place and
        // the flags are down before the result is looked at.
        CaptureScope scope(*node, frameSize);
        captured = engine::captureNode(*renderer, *node, area, *image, options);
    }
    if (!captured) {
        engine::logDebug(kTag, "%s: %s", "captureScreen", "the capture failed");
        return nullptr;
    }
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    // Must come before the move below, after which image is null.
    engine::Texture2D* texture = cache->addImage(*image, kCaptureTextureKey);
    CaptureState& state = capture();
    state.image = std::move(image);
    state.file.clear();
    return texture;
}

// Only the path is remembered, not the pixels. A file that yields no texture leaves the earlier
// capture untouched.
engine::Texture2D* KZUtils::captureScreenFromFile(const std::string& file) {
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(file);
    if (texture == nullptr) {
        return nullptr;
    }
    CaptureState& state = capture();
    state.image.reset();
    state.file = file;
    return texture;
}

// The cache is dealt with before the state is cleared, since only the state tells which key the
// texture has. Without a capture nothing changes.
void KZUtils::releaseLastScreenShot() {
    CaptureState& state = capture();
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    if (state.image) {
        cache->removeTextureForKey(kCaptureTextureKey);
    } else if (!state.file.empty()) {
        cache->removeTextureForKey(state.file);
    }
    state.image.reset();
    state.file.clear();
}

engine::Texture2D* KZUtils::getLastScreenShotTexture() {
    const CaptureState& state = capture();
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    if (state.image) {
        return cache->getTextureForKey(kCaptureTextureKey);
    }
    return state.file.empty() ? nullptr : cache->addImage(state.file);
}

// Gathers the complete file contents in bytes and writes them in one step at the end, so a failed
// encode or read leaves the target file alone.
bool KZUtils::saveLastScreenShot(const std::string& file, bool jpeg, bool unblendAlpha) {
    const CaptureState& state = capture();
    std::string bytes;
    if (state.image) {
        // Works on a copy, because premultiplying changes the pixels and the state must keep the
        // plain colours for the next save.
        engine::Image image = *state.image;
        if (!unblendAlpha) {
            // The blended colours, as the screen showed them over black.
            image.premultiplyAlpha();
        }
        if (!encode(image, jpeg, bytes)) {
            return false;
        }
    } else if (!state.file.empty()) {
        // A PNG source wanted as JPEG has to be decoded and encoded again; copying its bytes would
        // put PNG data under a JPEG name.
        if (jpeg && endWith(state.file, ".png")) {
            engine::Image image;
            if (!image.initWithImageFile(state.file) || !encode(image, true, bytes)) {
                return false;
            }
        } else if (!engine::FileUtils::getInstance()->getContents(state.file, bytes)) {
            return false;
        }
    } else {
        engine::logDebug(kTag, "%s: %s", "saveLastScreenShot", "there is no capture");
        return false;
    }
    return engine::FileUtils::writeFileAtomically(file, bytes);
}

// Returns the path written, or an empty string on failure. The name is fixed, so a second save of
// the same format replaces the first one in that folder.
std::string KZUtils::saveLastScreenShot(bool jpeg, bool unblendAlpha) {
    std::string folder = getTempFolderPath();
    if (folder.empty()) {
        return std::string();
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    const std::string file = folder + "screenshot" + (jpeg ? ".jpg" : ".png");
    return saveLastScreenShot(file, jpeg, unblendAlpha) ? file : std::string();
}

std::string KZUtils::saveLastScreenShotToSystemAlbum(const std::string& name, bool jpeg, bool unblendAlpha) {
    std::string folder = getSystemAlbumFolder(name);
    if (folder.empty()) {
        return std::string();
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    std::string base = name;
    // A slash left in the name would point into a subfolder. With jpeg, "a/b" becomes "ab", then
    // the local time as 14 digits, then ".jpg".
    replaceAll(base, "/", "");
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    const std::string file = folder + base + stamp + (jpeg ? ".jpg" : ".png");
    if (!saveLastScreenShot(file, jpeg, unblendAlpha)) {
        return std::string();
    }
    // The album is told only after the file has been written; a failed save returns before this.
    addImageToSystemAlbum(file);
    return file;
}

}  // namespace framework
