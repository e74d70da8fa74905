#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/RefPtr.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

class Texture2D;

/// Sprite frames by name for the whole process, mostly from sprite-sheet property lists (XML plists: a "frames"
/// dictionary of frame dictionaries and a "metadata" dictionary; frame formats 0 (x/y/width/height/offsetX/...),
/// 1 and 2 (frame/offset/rotated/sourceSize) and 3 (textureRect/textureRotated/spriteOffset/spriteSourceSize,
/// aliases)). A damaged file is refused as a whole with a log line: no frame of it is added. Main thread only.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    /// Loads the sheet; the texture is the metadata's "textureFileName" (or "realTextureFileName") beside the
    /// plist, else the plist's name with ".png". The texture itself loads when a frame is first shown. False when
    /// the file is missing or damaged; a file already loaded answers true without reading it again.
    bool addSpriteFramesWithFile(const std::string& plist);
    /// The same with the texture file given.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    /// Frames from plist text, showing the texture (or the texture file when texture is null). The reason for a
    /// refusal goes to error when not null.
    bool addSpriteFramesWithData(std::string_view plistText, Texture2D* texture, const std::string& textureFile,
                                 std::string* error = nullptr);

    /// Adds or replaces a frame by name (null is ignored).
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    /// The frame, or null (no log line: callers often probe).
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void removeSpriteFrameByName(const std::string& name);
    /// Removes the frames that the file added.
    void removeSpriteFramesFromFile(const std::string& plist);
    /// Removes the frames nobody else holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    size_t getSpriteFrameCount() const { return frames_.size(); }

private:
    bool loadFile(const std::string& plist, Texture2D* texture, const std::string* textureFile);

    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
    std::unordered_map<std::string, std::string> aliases_;
    /// The frame names each loaded file added, by the file's full path.
    std::unordered_map<std::string, std::unordered_set<std::string>> files_;
    std::unordered_set<std::string> lastAdded_;
};

}  // namespace engine
