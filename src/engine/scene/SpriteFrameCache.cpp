/*
 * Keeps sprite frames by name and fills itself from plist sprite sheets. A sheet goes from
 * loadFile, which finds the file and settles the texture, to addSpriteFramesWithData, which parses
 * every frame before storing the first. The names just stored pass back through lastAdded_ into
 * files_, keyed by full path, so a sheet is not read twice and its frames can be removed together.
 * Aliases are a second map from a name to a frame's name, consulted when no frame has the
 * requested name.
 */
#include "engine/scene/SpriteFrameCache.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/detail/Plist.h"

namespace engine {

namespace {

// The holder is a function-local static, created on first use. It may be empty: destroyInstance
// resets it and the next getInstance builds a new cache, so pointers obtained earlier must not be
// kept across a destroy.
std::unique_ptr<SpriteFrameCache>& instance() {
    static std::unique_ptr<SpriteFrameCache> cache;
    return cache;
}

// Holds one frame between parsing and storing, so that a sheet failing halfway leaves the cache
// untouched.
struct ParsedFrame {
    std::string name;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::vector<std::string> aliases;
};

const Value* member(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// A missing key or a value of another type leaves out as it was, so callers can preset a default
// and ignore the result. Numbers written as strings are not converted, and infinities and NaN give
// false.
bool number(const ValueMap& map, const char* key, float& out) {
    const Value* v = member(map, key);
    if (v == nullptr) {
        return false;
    }
    switch (v->getType()) {
        case Value::Type::INTEGER:
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
            out = v->asFloat();
            return std::isfinite(out);
        default:
            return false;
    }
}

// Leaves out untouched unless the value is a string, so a value of another type counts the same as
// a missing key.
bool text(const ValueMap& map, const char* key, std::string& out) {
    const Value* v = member(map, key);
    if (v == nullptr || v->getType() != Value::Type::STRING) {
        return false;
    }
    out = v->asString();
    return true;
}

// Only a real boolean counts; an integer 1 reads as false, as does a missing key.
bool flag(const ValueMap& map, const char* key) {
    const Value* v = member(map, key);
    return v != nullptr && v->getType() == Value::Type::BOOLEAN && v->asBool();
}

// Turns one frame dictionary into a ParsedFrame according to the sheet's format. Format 0 has
// separate numbers, 1 and 2 have packed strings, and 3 has packed strings under other keys plus
// aliases. On failure why holds the reason and the frame may be partly filled, so the caller must
// drop it.
bool readFrame(int format, const ValueMap& dict, ParsedFrame& frame, std::string& why) {
    if (format == 0) {
        float x, y, w, h, ox = 0, oy = 0, ow = 0, oh = 0;
        if (!number(dict, "x", x) || !number(dict, "y", y) || !number(dict, "width", w) || !number(dict, "height", h)) {
            why = "x, y, width and height are needed";
            return false;
        }
        number(dict, "offsetX", ox);
        number(dict, "offsetY", oy);
        number(dict, "originalWidth", ow);
        number(dict, "originalHeight", oh);
        frame.rect = Rect(x, y, w, h);
        frame.offset = Vec2(ox, oy);
        // Some writers store the original size with a sign; its magnitude is what counts.
        frame.originalSize = Size(std::fabs(ow), std::fabs(oh));
        // One zero side is enough to replace both. An original size of -64 by 32 becomes 64 by 32,
        // but 64 by 0 falls back to the rectangle's size, as does a sheet without these keys.
        if (frame.originalSize.width == 0 || frame.originalSize.height == 0) {
            frame.originalSize = frame.rect.size;
        }
        return true;
    }
    std::string rectText, offsetText, sizeText;
    if (format == 1 || format == 2) {
        if (!text(dict, "frame", rectText) || !detail::parsePlistRect(rectText, frame.rect)) {
            why = "'frame' is missing or not {{x,y},{w,h}}";
            return false;
        }
        // Format 1 has no rotation, so a 'rotated' key found there is ignored.
        frame.rotated = format == 2 && flag(dict, "rotated");
        // An absent offset keeps the frame's default, but one that is present and malformed
        // refuses the frame.
        if (text(dict, "offset", offsetText) && !detail::parsePlistPoint(offsetText, frame.offset)) {
            why = "'offset' is not {x,y}";
            return false;
        }
        Vec2 size;
        if (text(dict, "sourceSize", sizeText)) {
            if (!detail::parsePlistPoint(sizeText, size)) {
                why = "'sourceSize' is not {w,h}";
                return false;
            }
            frame.originalSize = Size(size.x, size.y);
        } else {
            frame.originalSize = frame.rect.size;
        }
        return true;
    }
    if (format == 3) {
        if (!text(dict, "textureRect", rectText) || !detail::parsePlistRect(rectText, frame.rect)) {
            why = "'textureRect' is missing or not {{x,y},{w,h}}";
            return false;
        }
        frame.rotated = flag(dict, "textureRotated");
        if (text(dict, "spriteOffset", offsetText) && !detail::parsePlistPoint(offsetText, frame.offset)) {
            why = "'spriteOffset' is not {x,y}";
            return false;
        }
        Vec2 size;
        if (text(dict, "spriteSourceSize", sizeText)) {
            if (!detail::parsePlistPoint(sizeText, size)) {
                why = "'spriteSourceSize' is not {w,h}";
                return false;
            }
            frame.originalSize = Size(size.x, size.y);
        } else {
            frame.originalSize = frame.rect.size;
        }
        if (const Value* aliases = member(dict, "aliases");
            aliases != nullptr && aliases->getType() == Value::Type::VECTOR) {
            // Entries that are not strings are skipped without failing the frame.
            for (const Value& alias : aliases->asValueVector()) {
                if (alias.getType() == Value::Type::STRING) {
                    frame.aliases.push_back(alias.asString());
                }
            }
        }
        return true;
    }
    why = "unknown format " + std::to_string(format);
    return false;
}

// Keeps the trailing slash so a file name can be appended directly: "ui/hero.plist" gives "ui/". A
// path without a slash gives an empty string.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    auto& cache = instance();
    if (!cache) {
        cache = std::make_unique<SpriteFrameCache>();
    }
    return cache.get();
}

void SpriteFrameCache::destroyInstance() {
    instance().reset();
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return loadFile(plist, nullptr, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    return loadFile(plist, nullptr, &textureFile);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (!ENGINE_CHECK(texture != nullptr, "sprite sheet with a null texture; load the texture first")) {
        return false;
    }
    return loadFile(plist, texture, nullptr);
}

// At most one of texture and textureFile is set by the callers; with neither, the texture path is
// worked out from the plist itself.
bool SpriteFrameCache::loadFile(const std::string& plist, Texture2D* texture, const std::string* textureFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty()) {
        logError("SpriteFrameCache", "sprite sheet '%s' not found", plist.c_str());
        return false;
    }
    // Keyed by the resolved path, so different spellings that resolve to the same file count as
    // one sheet. A repeated load succeeds without looking at the texture arguments, and the stored
    // frames keep the texture they have.
    if (files_.count(fullPath) != 0) {
        return true;
    }
    std::string data;
    if (!files->getContents(fullPath, data)) {
        logError("SpriteFrameCache", "sprite sheet '%s' cannot be read", fullPath.c_str());
        return false;
    }
    std::string texturePath;
    if (texture == nullptr) {
        if (textureFile != nullptr) {
            texturePath = *textureFile;
        } else {
            // The metadata names the texture relative to the plist; without one, the plist's own name is used.
            ValueMap root;
            std::string ignored, name;
            // A parse failure is not reported here: addSpriteFramesWithData parses the same text
            // again and returns the reason.
            if (detail::parsePlistDict(data, root, ignored)) {
                if (const Value* meta = member(root, "metadata");
                    meta != nullptr && meta->getType() == Value::Type::MAP) {
                    // 'realTextureFileName' is preferred; 'textureFileName' is read only when the
                    // first is missing or not a string.
                    if (!text(meta->asValueMap(), "realTextureFileName", name)) {
                        text(meta->asValueMap(), "textureFileName", name);
                    }
                }
            }
            if (!name.empty()) {
                texturePath = folderOf(fullPath) + name;
            } else {
                // Swaps the extension, so "ui/hero.plist" gives "ui/hero.png".
                const size_t dot = fullPath.find_last_of('.');
                texturePath = (dot == std::string::npos ? fullPath : fullPath.substr(0, dot)) + ".png";
            }
        }
    }
    std::string error;
    if (!addSpriteFramesWithData(data, texture, texturePath, &error)) {
        logError("SpriteFrameCache", "sprite sheet '%s' refused: %s", fullPath.c_str(), error.c_str());
        return false;
    }
    // Takes the names the successful call above has just collected. They must be moved out before
    // another sheet is added, because each successful parse starts by clearing lastAdded_.
    files_[fullPath] = std::move(lastAdded_);
    return true;
}

// Adds frames from plist text already in memory. The given texture wins over textureFile, and one
// of them is required. The error text is written only on failure and may be left null. A direct
// call makes no entry in files_, so these frames can't be removed by file.
bool SpriteFrameCache::addSpriteFramesWithData(std::string_view plistText, Texture2D* texture,
                                               const std::string& textureFile, std::string* error) {
    std::string why;
    auto fail = [&](const std::string& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    if (texture == nullptr && textureFile.empty()) {
        return fail("no texture and no texture file");
    }
    ValueMap root;
    if (!detail::parsePlistDict(plistText, root, why)) {
        return fail(why);
    }
    int format = 0;
    if (const Value* meta = member(root, "metadata"); meta != nullptr && meta->getType() == Value::Type::MAP) {
        float f = 0;
        if (number(meta->asValueMap(), "format", f)) {
            // The range test comes before the cast because converting a float that int can't hold
            // is undefined. 2.0 gives 2, while 150 gives -1, which readFrame refuses as unknown.
            // Without a format number the sheet is read as format 0.
            format = f >= 0.0f && f < 100.0f ? static_cast<int>(f) : -1;  // far out of range is no known format
        }
    }
    const Value* framesValue = member(root, "frames");
    if (framesValue == nullptr || framesValue->getType() != Value::Type::MAP) {
        return fail("no 'frames' dictionary");
    }
    // Everything is parsed before anything is added, so a damaged file adds nothing.
    std::vector<ParsedFrame> parsed;
    for (const auto& [name, value] : framesValue->asValueMap()) {
        if (value.getType() != Value::Type::MAP) {
            return fail("frame '" + name + "' is not a dictionary");
        }
        ParsedFrame frame;
        frame.name = name;
        if (!readFrame(format, value.asValueMap(), frame, why)) {
            return fail("frame '" + name + "': " + why);
        }
        // Zero sizes pass; only negative ones refuse the sheet.
        if (frame.rect.size.width < 0 || frame.rect.size.height < 0 || frame.originalSize.width < 0 ||
            frame.originalSize.height < 0) {
            return fail("frame '" + name + "' has a negative size");
        }
        parsed.push_back(std::move(frame));
    }
    // From here on nothing returns failure, so the cache is changed only once the whole sheet has
    // been accepted.
    lastAdded_.clear();
    for (const ParsedFrame& p : parsed) {
        // With a texture, the frames share it at once. Otherwise they carry just the file name,
        // and the image is loaded when a frame's texture is first asked for, so a missing image
        // doesn't fail this call.
        SpriteFrame* frame = texture != nullptr
                                 ? SpriteFrame::createWithTexture(texture, p.rect, p.rotated, p.offset, p.originalSize)
                                 : SpriteFrame::create(textureFile, p.rect, p.rotated, p.offset, p.originalSize);
        // A frame already stored under this name is replaced.
        frames_[p.name] = frame;
        lastAdded_.insert(p.name);
        for (const std::string& alias : p.aliases) {
            // The alias stores the frame's name, not the frame, so it follows a later replacement
            // under that name.
            aliases_[alias] = p.name;
        }
    }
    return true;
}

// Replaces a frame of the same name and ignores null. The name isn't tied to a sheet by this call.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame != nullptr) {
        frames_[name] = frame;
    }
}

// Frame names win over aliases. An alias is followed for one step only, and it gives null when its
// frame has since been removed.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    if (it == frames_.end()) {
        auto alias = aliases_.find(name);
        if (alias == aliases_.end()) {
            return nullptr;
        }
        it = frames_.find(alias->second);
        if (it == frames_.end()) {
            return nullptr;
        }
    }
    return it->second.get();
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    return !fullPath.empty() && files_.count(fullPath) != 0;
}

// The name may be a frame's or an alias's. Aliases that point to a removed frame stay in the map
// and look up to null.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
    aliases_.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    // An unresolved plist gives an empty path, which loadFile never stores, so the search fails
    // and nothing is removed.
    auto it = files_.find(fullPath);
    if (it == files_.end()) {
        return;
    }
    for (const std::string& name : it->second) {
        frames_.erase(name);
    }
    // Forgetting the file lets a later addSpriteFramesWithFile read it again.
    files_.erase(it);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = frames_.begin(); it != frames_.end();) {
        // A count of 1 means that only the cache still holds the frame. erase returns the
        // following iterator, which keeps the loop valid after a removal.
        it = it->second->getReferenceCount() == 1 ? frames_.erase(it) : std::next(it);
    }
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    aliases_.clear();
    // The file records go together with the frames; otherwise loading a sheet again would return
    // early and add nothing.
    files_.clear();
}

}  // namespace engine
