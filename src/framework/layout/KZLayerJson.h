#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/WeakPtr.h"
#include "engine/json/Json.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/TMXTiledMap.h"
#include "framework/layout/detail/LayoutReader.h"
#include "framework/nodes/KZButton.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "framework/nodes/KZSpriteImageView.h"
#include "framework/scroll/KZScrollLayer.h"

namespace framework {

class KZActionTimeline;
class KZSkeletonAnimation;

/// The node kinds both layout readers compute for a node record.
enum JsonNodeType {
    kJsonNodeUnknown = 0,
    kJsonNodeLayer = 1,
    kJsonNodeSprite = 2,
    kJsonNodeButton = 3,
    kJsonNodeLabel = 4,
    kJsonNodeSkeleton = 5,
    kJsonNodeBMFont = 6,
    kJsonNodeScrollView = 7,
    kJsonNodeListView = 8,
    kJsonNodePageView = 9,
    kJsonNodeImageView = 10,
    kJsonNodeParticle = 11,
    kJsonNodeLayerJson = 12,
    kJsonNodeTiledMap = 13,
};

/// How layouts make and drive skeleton nodes. The skeleton module installs real ones; until then a skeleton record
/// becomes an empty plain node (with a log line) and the other hooks do nothing.
struct KZLayoutSkeletonHooks {
    /// A node for the skeleton and atlas files (scale 1), or null when they cannot be loaded.
    std::function<engine::Node*(const std::string& skeletonFile, const std::string& atlasFile)> create;
    std::function<void(engine::Node*, const std::string& skin)> setSkin;
    std::function<void(engine::Node*, const std::string& animation, bool loop)> playAnimation;
    std::function<void(engine::Node*, float width, float height)> setTouchAbleSize;
    /// The node as a skeleton node, or null when it is none.
    std::function<KZSkeletonAnimation*(engine::Node*)> asSkeleton;
};

/// A framework layer built from a layout file exported by the UI editor: it builds the node tree the file
/// describes, keeps a table from each node's name in the file to the node (in reading order, depth first, a node
/// before its children; keys need not be unique, a look-up finds the first), and offers typed look-ups by name.
/// `create` tells the two export formats apart (1.x has a root member "widgetTree").
///
/// Layout files come from content updates, so every reader treats them as outside input: a value of the wrong
/// type, a missing file, a path that leaves the resource folders, a tree deeper than kMaxDepth or a cycle of nested
/// layouts gives an error line naming the layout file and what is wrong, and the rest of the tree is still built.
class KZLayerJson : public KZLayer {
public:
    /// Action tag of every layout timeline play.
    static constexpr int kActionTag = 32019;
    /// Tag of a background node placed in a layer's protected node.
    static constexpr int kBackgroundTag = 32020;
    /// Deepest node nesting a layout may have; deeper records are dropped with their children.
    static constexpr int kMaxDepth = 128;
    /// Deepest chain of layout files nested in one another.
    static constexpr int kMaxFileDepth = 16;

    using TimelineCallback = std::function<void(KZActionTimeline*)>;

    /// Builds a 1.x or 2.x layout from the file; null when it is missing or not a layout.
    static KZLayerJson* create(const std::string& file);

    /// The parsed file (null, with an error line, when it is missing or not valid JSON). Thread-safe (touches only
    /// the file utility and the JSON reader).
    static std::unique_ptr<engine::JsonDocument> readJsonFromFile(const std::string& file);
    /// The file's bytes; empty when it is missing.
    static std::string readJsonFileData(const std::string& file);
    static bool isJson1x(const engine::JsonDocument& document);
    static void disposeJson(std::unique_ptr<engine::JsonDocument>& document) { document.reset(); }

    // JSON reading rules shared by both readers.
    static bool Json_getBool(const engine::JsonValue& object, const char* name, bool def);
    static engine::JsonValue Json_getItemAt(const engine::JsonValue& array, int index) { return array.itemAt(index); }
    /// The number truncated toward zero at two decimals; non-finite or out-of-range values give `def`.
    static float Json_getFloatRound2(const engine::JsonValue& object, const char* name, float def);
    /// True for a file name a layout may use: relative and staying below the resource folders.
    static bool isSafeLayoutPath(const std::string& path);

    /// The skeleton hooks (see KZLayoutSkeletonHooks); the skeleton module assigns them at start-up.
    static KZLayoutSkeletonHooks& skeletonHooks();
    /// The hooks skeletonHooks() starts with: skeleton records build a KZSkeletonAnimation.
    static KZLayoutSkeletonHooks defaultSkeletonHooks();

    const std::string& getJsonFileName() const { return jsonFileName_; }

    // -- the sub-node table ------------------------------------------------------------------------------------
    /// The node of the first entry with the key; null when absent (or when the node is gone).
    engine::Node* getSubNode(const std::string& key) const;
    int getSubNodeIndexByKey(const std::string& key) const;
    engine::Node* getSubNodeByIndex(int index) const;
    /// Null when the index is out of range.
    const char* getSubKeyByIndex(int index) const;
    /// Null when the node is not in the table.
    const char* getSubKeyByNode(engine::Node* node) const;
    int getSubNodeCount() const { return static_cast<int>(keys_.size()); }

    KZBase* getSubBase(const std::string& key) const;
    KZSprite* getSubSprite(const std::string& key) const;
    KZSpriteImageView* getSubImageView(const std::string& key) const;
    KZLayer* getSubLayer(const std::string& key) const;
    KZButton* getSubButton(const std::string& key) const;
    engine::Label* getSubLabel(const std::string& key) const;
    KZSkeletonAnimation* getSubSkeleton(const std::string& key) const;
    KZScrollLayer* getSubScrollLayer(const std::string& key) const;
    engine::ParticleSystemQuad* getSubParticle(const std::string& key) const;
    KZLayerJson* getSubLayerJson(const std::string& key) const;
    engine::TMXTiledMap* getSubTMXTiledMap(const std::string& key) const;

    /// Appends an entry (the node is not added to the tree).
    void addSubNode(const std::string& key, engine::Node* node);
    /// Replaces the node of the first entry with the key, or appends.
    void setSubNode(const std::string& key, engine::Node* node);
    /// Removes the node from its parent and the first entry with the key from the table.
    void removeSubNode(const std::string& key, bool cleanup);
    /// Puts `node` in the old node's place in the tree (name, z order, tag; with copyLook also position, scale,
    /// rotation, opacity and colour) and in the table; the old node is removed with clean-up.
    void replaceSubNode(const std::string& key, engine::Node* node, bool copyLook);
    /// Sets the click callback of the node's KZBase; effectMode 0 no press effect, 1 the default one, else unchanged.
    /// Null (and nothing done) when the node has no KZBase.
    KZBase* setSubNodeOnClick(const std::string& key, KZBase::TouchCallback callback, int effectMode, int priority,
                              bool swallow);

    // -- building ----------------------------------------------------------------------------------------------
    /// The node of a kind (1 to 9 here); null for other kinds or when its initialisation fails.
    virtual engine::Node* createJsonNodeByType(const std::string& name, int kind, const char* file1, const char* file2,
                                               bool horizontal);
    /// Called after each node record is read.
    virtual void readJsonNodeCompleted(const std::string& name, engine::Node* node);

    // -- animation (the readers define them) ---------------------------------------------------------------------
    virtual KZActionTimeline* playAllAnimation(bool stopOthers, bool loop, engine::Node* target,
                                               const TimelineCallback& onCreated);
    virtual KZActionTimeline* playAnimation(const char* name, bool stopOthers, bool loop, engine::Node* target,
                                            const TimelineCallback& onCreated);
    virtual KZActionTimeline* playAnimationOnly(const char* name, bool stopOthers, bool loop, engine::Node* target,
                                                const TimelineCallback& onCreated);
    virtual KZActionTimeline* playAnimationFramesOnly(const char* name, bool stopOthers, bool loop,
                                                      engine::Node* target, const TimelineCallback& onCreated);
    virtual KZActionTimeline* playAnimationRelative(engine::Node* node, const char* name, bool stopOthers, bool loop,
                                                    const TimelineCallback& onCreated);
    virtual void stopAllAnimation();
    /// Seconds.
    virtual float getAnimationDuration(const char* name);
    virtual KZActionTimeline* getActionTimeline() { return nullptr; }

    /// The shared part of initialisation: stores the file name, removes all children with clean-up and empties the
    /// table. The readers extend it.
    virtual bool initFromJson(const engine::JsonDocument& document, const std::string& file);

protected:
    /// The list-view top alignment: children move down so the first child's top edge meets the list's top.
    static void alignListTop(engine::Node* list);

    /// The chain of layout files being built, to refuse cycles of nested layouts.
    static std::vector<std::string>& fileChain();

    std::string jsonFileName_;
    /// Reads members and reports bad values under the file name.
    detail::LayoutReader in_;
    std::vector<std::string> keys_;
    std::vector<engine::WeakPtr<engine::Node>> nodes_;
    int depth_ = 0;  // node nesting while reading
};

}  // namespace framework
