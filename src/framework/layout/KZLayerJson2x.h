#pragma once

#include "engine/base/RefPtr.h"
#include "framework/layout/KZActionTimeline.h"
#include "framework/layout/KZLayerJson.h"

namespace framework {

/// The reader of the editor's 2.x export: the tree under "Content"/"Content"/"ObjectData" (numbers truncated to two
/// decimals, children added with local z orders 10, 20, ...), and the animation under "Animation", kept as the
/// layout's timeline and played by the play operations (each play is a clone tagged kActionTag).
class KZLayerJson2x : public KZLayerJson {
public:
    static KZLayerJson2x* create(const std::string& file);

    /// Reads, parses and builds; false (with an error line) when the file is missing or not JSON.
    virtual bool initFromJsonFile(const std::string& file);
    bool initFromJson(const engine::JsonDocument& document, const std::string& file) override;

    engine::Node* createJsonNodeByType(const std::string& name, int kind, const char* file1, const char* file2,
                                       bool horizontal) override;

    KZActionTimeline* playAllAnimation(bool stopOthers, bool loop, engine::Node* target,
                                       const TimelineCallback& onCreated) override;
    KZActionTimeline* playAnimation(const char* name, bool stopOthers, bool loop, engine::Node* target,
                                    const TimelineCallback& onCreated) override;
    KZActionTimeline* playAnimationOnly(const char* name, bool stopOthers, bool loop, engine::Node* target,
                                        const TimelineCallback& onCreated) override;
    KZActionTimeline* playAnimationFramesOnly(const char* name, bool stopOthers, bool loop, engine::Node* target,
                                              const TimelineCallback& onCreated) override;
    /// Plays only the named range; with removeFrames the key frames outside it are dropped from the play too.
    virtual KZActionTimeline* playAnimationFramesOnly(const char* name, bool stopOthers, bool loop,
                                                      engine::Node* target, const TimelineCallback& onCreated,
                                                      bool removeFrames);
    KZActionTimeline* playAnimationRelative(engine::Node* node, const char* name, bool stopOthers, bool loop,
                                            const TimelineCallback& onCreated) override;
    void stopAllAnimation() override;
    float getAnimationDuration(const char* name) override;
    KZActionTimeline* getActionTimeline() override { return timeline_.get(); }

protected:
    virtual void readJsonNodeOptionsGeneral(const engine::JsonValue& record, engine::Node* node, int kind);
    virtual engine::Node* readJsonNodeOptionsLayer(const engine::JsonValue& record, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsSprite(const engine::JsonValue& record, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsImageView(const engine::JsonValue& record, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsButton(const engine::JsonValue& record, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsParticle(const engine::JsonValue& record, const std::string& name);
    virtual engine::Node* readJsonNodeOptionsSpine(const engine::JsonValue& record, const std::string& name);
    virtual engine::Node* readJsonNodeOptionsLabel(const engine::JsonValue& record, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsBMFont(const engine::JsonValue& record, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsScrollLayer(const engine::JsonValue& record, const std::string& name,
                                                         int kind);
    virtual engine::Node* readJsonNodeOptionsTMXTiledMap(const engine::JsonValue& record, const std::string& name);
    virtual engine::Node* readJsonNodeOptionsLayerJson(const engine::JsonValue& record, engine::Node* node);

    static int nodeKind(const char* ctype);
    /// "BlendFunc" {"Src", "Dst"}; premultiplied alpha when absent or not made of GL blend factors.
    engine::BlendFunc readBlendFunc(const engine::JsonValue& record) const;
    /// The four "Scale9..." cap-inset members.
    engine::Rect readCapInsets(const engine::JsonValue& record) const;
    engine::Node* readJsonNode(const engine::JsonValue& record, engine::Node* node);
    engine::Node* createAndReadJsonNode(const engine::JsonValue& record);
    engine::Node* readJsonNodeOptions(const engine::JsonValue& record, engine::Node* node);
    /// The common steps of every play: stop others, clone, tag, trim (`trim`), bind, start (`start`).
    KZActionTimeline* play(bool stopOthers, engine::Node* target, const TimelineCallback& onCreated,
                           const std::function<void(KZActionTimeline&)>& trim,
                           const std::function<void(KZActionTimeline&)>& start);

    engine::RefPtr<KZActionTimeline> timeline_;
};

}  // namespace framework
