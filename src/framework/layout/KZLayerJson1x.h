#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "framework/layout/KZLayerJson.h"

namespace framework {

/// One animation of a 1.x layout: an action per animated node (kept for the animation's life), its length in
/// seconds and whether it loops.
struct KZJsonAnimation {
    std::vector<engine::WeakPtr<engine::Node>> nodes;
    std::vector<engine::RefPtr<engine::Action>> actions;
    float duration = 0.0f;
    bool loop = false;
};

/// The reader of the editor's older 1.x export (root member "widgetTree"): records "classname" / "options" /
/// "children", child positions relative to the parent's anchor point, optional sprite sheets, and animations of
/// key frames per node turned into engine action sequences at load time and played by name.
class KZLayerJson1x : public KZLayerJson {
public:
    static KZLayerJson1x* create(const std::string& file);

    virtual bool initFromJsonFile(const std::string& file);
    bool initFromJson(const engine::JsonDocument& document, const std::string& file) override;

    /// Runs each node's action of the animation (stopping all the node's actions first with stopAll, else only
    /// the animation's own); the other arguments are not used. Always null (1.x plays are not timelines).
    KZActionTimeline* playAnimation(const char* name, bool stopAll, bool loop, engine::Node* target,
                                    const TimelineCallback& onCreated) override;
    /// Plays every animation in name order.
    KZActionTimeline* playAllAnimation(bool stopAll, bool loop, engine::Node* target,
                                       const TimelineCallback& onCreated) override;
    virtual void stopAnimation(const char* name);
    void stopAllAnimation() override;
    virtual bool isAnimationLoop(const char* name);
    virtual bool isAnimationPlaying(const char* name);
    /// Seconds; 0 for a null or unknown name.
    float getAnimationDuration(const char* name) override;

    bool usesSpriteSheets() const { return spriteSheets_; }
    const std::map<std::string, KZJsonAnimation>& getAnimations() const { return animations_; }

protected:
    static int nodeKind(const char* classname);
    engine::Node* readJsonNode(const engine::JsonValue& record, engine::Node* node);
    engine::Node* createAndReadJsonNode(const engine::JsonValue& record);
    engine::Node* readJsonNodeOptions(const engine::JsonValue& options, engine::Node* node, int kind);
    void readAnimation(const engine::JsonValue& record);
    engine::Action* buildNodeAction(const engine::JsonValue& frames, engine::Node* node, float unitTime, bool loop,
                                    float& duration);

    bool spriteSheets_ = false;
    std::map<std::string, KZJsonAnimation> animations_;
};

}  // namespace framework
