#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/skeleton/SkeletonData.h"

namespace engine {

/// Reads the skeleton editor's JSON: "skeleton", "bones", "slots", "skins" (the object form keyed by skin name and
/// the array form with "name" and "attachments"), "events" and "animations" (bone rotate / translate / scale /
/// shear, slot attachment / color, "drawOrder" and "events" timelines; curves "stepped", [cx1, cy1, cx2, cy2] or
/// the numeric "curve", "c2", "c3", "c4" form). Region and mesh attachments are resolved against the atlas.
///
/// Structural faults (not JSON, a bone whose parent is missing or defined after it, a slot on a missing bone) fail
/// the whole read with an error naming the file. Faults inside one attachment or timeline (an unknown region, a
/// triangle index past the vertices, a key out of order or not finite, an unknown bone or slot) drop that piece
/// with an error line, so the rest of the skeleton stays usable.
class SkeletonJson {
public:
    explicit SkeletonJson(std::shared_ptr<SkeletonAtlas> atlas) : atlas_(std::move(atlas)) {}

    /// Null on failure; getError() then says why.
    std::shared_ptr<SkeletonData> readSkeletonData(std::string_view json, const std::string& source);
    /// Reads the file through FileUtils.
    std::shared_ptr<SkeletonData> readSkeletonDataFile(const std::string& file);
    const std::string& getError() const { return error_; }

private:
    std::shared_ptr<SkeletonAtlas> atlas_;
    std::string error_;
};

}  // namespace engine
