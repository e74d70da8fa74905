/*
 * Turns a layout file into a layer and answers look-ups by node name on the result. The static
 * create parses the file, picks the reader for its format and lets that reader's initFromJson
 * build the tree, with createJsonNodeByType making the bare nodes. The name table is two arrays,
 * keys_ and nodes_, that share one index, so a change to one must be matched in the other. The
 * table holds its nodes weakly, so an entry can outlive its node. Skeleton nodes are made and
 * recognised through one replaceable set of hooks shared by all layouts.
 */
#include "framework/layout/KZLayerJson.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "framework/layout/KZActionTimeline.h"
#include "framework/layout/KZLayerJson1x.h"
#include "framework/layout/KZLayerJson2x.h"
#include "framework/skeleton/KZSkeletonAnimation.h"
#include "framework/utils/KZUtils.h"

namespace framework {

using engine::JsonValue;
using engine::Node;

namespace {

constexpr const char* kLogTag = "KZUtils";

// Used when the create hook is empty. The log line names the skeleton file, so a blank spot on the
// screen can be traced to it.
engine::Node* placeholderSkeleton(const std::string& skeletonFile, const std::string&) {
    engine::logDebug(kLogTag, "%s: %s", "createJsonNodeByType",
                     ("no skeleton runtime installed, an empty node stands in for " + skeletonFile).c_str());
    return Node::create();
}

}  // namespace

namespace {

// Skeleton records build the framework's skeleton node; the hooks stay replaceable (tests, other node kinds).
KZLayoutSkeletonHooks skeletonNodeHooks() {
    KZLayoutSkeletonHooks hooks;
    hooks.create = KZSkeletonAnimation::layoutFactory();
    hooks.asSkeleton = [](engine::Node* node) { return dynamic_cast<KZSkeletonAnimation*>(node); };
    hooks.setSkin = [](engine::Node* node, const std::string& skin) {
        if (auto* skeleton = dynamic_cast<KZSkeletonAnimation*>(node)) {
            skeleton->getSkeleton().setSkin(skin);
        }
    };
    hooks.playAnimation = [](engine::Node* node, const std::string& animation, bool loop) {
        if (auto* skeleton = dynamic_cast<KZSkeletonAnimation*>(node)) {
            skeleton->playAnimation(animation, loop);
        }
    };
    hooks.setTouchAbleSize = [](engine::Node* node, float width, float height) {
        if (auto* skeleton = dynamic_cast<KZSkeletonAnimation*>(node)) {
            skeleton->setTouchAbleSize(engine::Size(width, height));
        }
    };
    return hooks;
}

}  // namespace

// Each call builds a new set, so assigning the result to skeletonHooks() undoes an earlier
// replacement.
KZLayoutSkeletonHooks KZLayerJson::defaultSkeletonHooks() {
    return skeletonNodeHooks();
}

// The set is built on first use. Callers may write through the reference, and a replaced hook then
// also serves layers that already exist.
KZLayoutSkeletonHooks& KZLayerJson::skeletonHooks() {
    static KZLayoutSkeletonHooks hooks = skeletonNodeHooks();
    return hooks;
}

std::vector<std::string>& KZLayerJson::fileChain() {
    static std::vector<std::string> chain;
    return chain;
}

// The parsed document dies when this function returns, so a reader must copy out whatever the
// layer needs later.
KZLayerJson* KZLayerJson::create(const std::string& file) {
    std::unique_ptr<engine::JsonDocument> document = readJsonFromFile(file);
    if (!document) {
        return nullptr;
    }
    KZLayerJson* layer = nullptr;
    if (isJson1x(*document)) {
        layer = new KZLayerJson1x();
    } else {
        layer = new KZLayerJson2x();
    }
    if (!layer->initFromJson(*document, file)) {
        // The layer has not been handed to autorelease yet, so a failed one must be deleted here.
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

std::unique_ptr<engine::JsonDocument> KZLayerJson::readJsonFromFile(const std::string& file) {
    const std::string bytes = readJsonFileData(file);
    // A missing, an unreadable and a zero-length file all arrive as empty bytes and share this
    // error line.
    if (bytes.empty()) {
        engine::logError(kLogTag, "%s: %s", file.c_str(), "layout file is missing or empty");
        return nullptr;
    }
    auto document = std::make_unique<engine::JsonDocument>();
    if (!document->parse(bytes)) {
        engine::logError(kLogTag, "%s: not valid JSON (%s at byte %zu)", file.c_str(), document->errorText().c_str(),
                         document->errorOffset());
        return nullptr;
    }
    return document;
}

std::string KZLayerJson::readJsonFileData(const std::string& file) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(file);
    std::string bytes;
    if (full.empty() || !files->getContents(full, bytes)) {
        return {};
    }
    return bytes;
}

bool KZLayerJson::isJson1x(const engine::JsonDocument& document) {
    return document.root().has("widgetTree");
}

bool KZLayerJson::Json_getBool(const JsonValue& object, const char* name, bool def) {
    return object.getBool(name, def);
}

float KZLayerJson::Json_getFloatRound2(const JsonValue& object, const char* name, float def) {
    detail::LayoutReader reader;
    reader.quiet = true;
    return reader.getFloatRound2(object, name, def);
}

bool KZLayerJson::isSafeLayoutPath(const std::string& path) {
    return KZUtils::isSafeRelativePath(path);
}

// -- the sub-node table ---------------------------------------------------------------------------------------

int KZLayerJson::getSubNodeIndexByKey(const std::string& key) const {
    // Scanning from the front makes the first of several equal keys win: with the keys a, b, a the
    // answer for a is 0.
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Node* KZLayerJson::getSubNode(const std::string& key) const {
    return getSubNodeByIndex(getSubNodeIndexByKey(key));
}

Node* KZLayerJson::getSubNodeByIndex(int index) const {
    // Also catches the -1 that getSubNodeIndexByKey gives for an unknown key, so getSubNode needs
    // no check of its own.
    if (index < 0 || index >= getSubNodeCount()) {
        return nullptr;
    }
    return nodes_[static_cast<size_t>(index)].get();
}

const char* KZLayerJson::getSubKeyByIndex(int index) const {
    if (index < 0 || index >= getSubNodeCount()) {
        return nullptr;
    }
    // The pointer leads into the table's own string, so it must not be kept across a call that
    // adds or removes entries.
    return keys_[static_cast<size_t>(index)].c_str();
}

const char* KZLayerJson::getSubKeyByNode(Node* node) const {
    // An entry whose node is gone also reads as null, so without this check a null argument could
    // match it and return its key.
    if (node == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i].get() == node) {
            return keys_[i].c_str();
        }
    }
    return nullptr;
}

KZBase* KZLayerJson::getSubBase(const std::string& key) const {
    return KZBase::convertToKZBase(getSubNode(key));
}
// In the typed look-ups a null result means either that the key is absent or that the node is of
// another class. Only the first entry with the key is tried, even if a later one has the wanted
// class.
KZSprite* KZLayerJson::getSubSprite(const std::string& key) const {
    return dynamic_cast<KZSprite*>(getSubNode(key));
}
KZSpriteImageView* KZLayerJson::getSubImageView(const std::string& key) const {
    return dynamic_cast<KZSpriteImageView*>(getSubNode(key));
}
KZLayer* KZLayerJson::getSubLayer(const std::string& key) const {
    return dynamic_cast<KZLayer*>(getSubNode(key));
}
KZButton* KZLayerJson::getSubButton(const std::string& key) const {
    return dynamic_cast<KZButton*>(getSubNode(key));
}
engine::Label* KZLayerJson::getSubLabel(const std::string& key) const {
    return dynamic_cast<engine::Label*>(getSubNode(key));
}
KZSkeletonAnimation* KZLayerJson::getSubSkeleton(const std::string& key) const {
    // The cast goes through the hook because a replaced create hook may build another kind of
    // node. An empty hook gives null.
    const auto& cast = skeletonHooks().asSkeleton;
    Node* node = getSubNode(key);
    return cast && node != nullptr ? cast(node) : nullptr;
}
KZScrollLayer* KZLayerJson::getSubScrollLayer(const std::string& key) const {
    return dynamic_cast<KZScrollLayer*>(getSubNode(key));
}
engine::ParticleSystemQuad* KZLayerJson::getSubParticle(const std::string& key) const {
    return dynamic_cast<engine::ParticleSystemQuad*>(getSubNode(key));
}
KZLayerJson* KZLayerJson::getSubLayerJson(const std::string& key) const {
    return dynamic_cast<KZLayerJson*>(getSubNode(key));
}
engine::TMXTiledMap* KZLayerJson::getSubTMXTiledMap(const std::string& key) const {
    return dynamic_cast<engine::TMXTiledMap*>(getSubNode(key));
}

void KZLayerJson::addSubNode(const std::string& key, Node* node) {
    keys_.push_back(key);
    nodes_.emplace_back(node);
}

void KZLayerJson::setSubNode(const std::string& key, Node* node) {
    const int index = getSubNodeIndexByKey(key);
    if (index < 0) {
        addSubNode(key, node);
    } else {
        // The entry keeps its index and only the table changes: the former node stays in the tree.
        nodes_[static_cast<size_t>(index)] = node;
    }
}

void KZLayerJson::removeSubNode(const std::string& key, bool cleanup) {
    const int index = getSubNodeIndexByKey(key);
    Node* node = getSubNodeByIndex(index);
    if (node == nullptr) {
        return;
    }
    // Keep the node alive while it leaves, then forget the entry.
    engine::RefPtr<Node> hold(node);
    node->removeFromParentAndCleanup(cleanup);
    // Both arrays lose the same index to stay in step. Later entries move down by one, so indices
    // taken before this call are no longer valid.
    keys_.erase(keys_.begin() + index);
    nodes_.erase(nodes_.begin() + index);
}

void KZLayerJson::replaceSubNode(const std::string& key, Node* node, bool copyLook) {
    const int index = getSubNodeIndexByKey(key);
    Node* old = getSubNodeByIndex(index);
    // Replacing a node by itself has to stop here, or the removal at the end would take it out of
    // the tree.
    if (old == nullptr || node == nullptr || old == node) {
        return;
    }
    engine::RefPtr<Node> hold(old);
    node->setName(old->getName());
    // Anchor point, content size and visibility are not part of the copied look, so the new node
    // must bring its own.
    if (copyLook) {
        node->setPosition(old->getPosition());
        node->setScaleX(old->getScaleX());
        node->setScaleY(old->getScaleY());
        node->setRotationSkewX(old->getRotationSkewX());
        node->setRotationSkewY(old->getRotationSkewY());
        node->setOpacity(old->getOpacity());
        node->setColor(old->getColor());
    }
    // The parent, z order and tag are read while the old node is still in the tree. If it has no
    // parent, only the table entry changes, and the caller has to place the new node.
    if (Node* parent = old->getParent()) {
        parent->addChild(node, old->getLocalZOrder(), old->getTag());
    }
    old->removeFromParentAndCleanup(true);
    nodes_[static_cast<size_t>(index)] = node;
}

KZBase* KZLayerJson::setSubNodeOnClick(const std::string& key, KZBase::TouchCallback callback, int effectMode,
                                       int priority, bool swallow) {
    KZBase* base = getSubBase(key);
    if (base == nullptr) {
        return nullptr;
    }
    base->setOnClick(std::move(callback));
    if (effectMode == 0) {
        base->noClickMoveEffect();
    } else if (effectMode == 1) {
        base->defaultClickMoveEffect();
    }
    base->setTouchSwallowsTouches(swallow);
    base->setTouchPriority(priority);
    return base;
}

// -- building -------------------------------------------------------------------------------------------------

Node* KZLayerJson::createJsonNodeByType(const std::string&, int kind, const char* file1, const char* file2,
                                        bool horizontal) {
    // Image view, particle, nested layout and tiled map kinds end in the default branch, so a
    // reader that supports them must make those nodes itself.
    Node* node = nullptr;
    switch (kind) {
        case kJsonNodeLayer:
            node = KZLayer::create();
            break;
        case kJsonNodeSprite:
            node = KZSprite::create();
            break;
        case kJsonNodeButton:
            node = KZButton::create();
            break;
        case kJsonNodeLabel:
        case kJsonNodeBMFont:
            node = engine::Label::create();
            break;
        case kJsonNodeSkeleton: {
            // A std::string must not be built from a null pointer, hence the empty text.
            const std::string skeleton = file1 != nullptr ? file1 : "";
            const std::string atlas = file2 != nullptr ? file2 : "";
            // An empty hook gives the placeholder and the layout keeps a node. A hook that returns
            // null is a failed load, which is reported and passed on as null.
            const auto& make = skeletonHooks().create;
            node = make ? make(skeleton, atlas) : placeholderSkeleton(skeleton, atlas);
            if (node == nullptr) {
                in_.report("skeleton \"%s\" cannot be loaded", skeleton.c_str());
            }
            break;
        }
        case kJsonNodeScrollView:
        case kJsonNodeListView:
        case kJsonNodePageView:
            // The three scrolling kinds share these classes and differ only in what the reader
            // sets afterwards. The casts give both branches one common type.
            node = horizontal ? static_cast<Node*>(KZHScrollLayer::create())
                              : static_cast<Node*>(KZVScrollLayer::create());
            break;
        default:
            return nullptr;
    }
    if (node != nullptr) {
        node->setCascadeColorEnabled(true);
        node->setCascadeOpacityEnabled(true);
    }
    return node;
}

void KZLayerJson::readJsonNodeCompleted(const std::string&, Node*) {}

void KZLayerJson::alignListTop(Node* list) {
    const std::vector<Node*>& children = list->getChildren();
    if (children.empty()) {
        return;
    }
    Node* first = children.front();
    // Anchor 0.5, position 450 and height 100 put the top edge at 450 + 50 = 500. In a list 400
    // high the shift is 100, so the first child moves to 350 and its top edge to 400. The other
    // children move by the same amount, which keeps their spacing.
    const float top = first->getPositionY() + first->getContentSize().height * (1.0f - first->getAnchorPoint().y);
    const float shift = top - list->getContentSize().height;
    // Written as a negation so that a NaN also stops here. Children are never moved up: a first
    // child at or below the list's top stays where it is.
    if (!(shift > 0.0f)) {
        return;
    }
    for (Node* child : children) {
        child->setPositionY(child->getPositionY() - shift);
        if (KZBase* base = KZBase::convertToKZBase(child)) {
            // The position saved earlier no longer matches after the move, so it is taken again.
            base->saveCurrentPosition();
        }
    }
}

// -- animation defaults ---------------------------------------------------------------------------------------

KZActionTimeline* KZLayerJson::playAllAnimation(bool, bool, Node*, const TimelineCallback&) {
    // The base layer has no animation data: these defaults start nothing and do not call
    // onCreated. A reader overrides those it supports.
    return nullptr;
}
KZActionTimeline* KZLayerJson::playAnimation(const char*, bool, bool, Node*, const TimelineCallback&) {
    return nullptr;
}
KZActionTimeline* KZLayerJson::playAnimationOnly(const char*, bool, bool, Node*, const TimelineCallback&) {
    return nullptr;
}
KZActionTimeline* KZLayerJson::playAnimationFramesOnly(const char*, bool, bool, Node*, const TimelineCallback&) {
    return nullptr;
}
KZActionTimeline* KZLayerJson::playAnimationRelative(Node*, const char*, bool, bool, const TimelineCallback&) {
    return nullptr;
}
void KZLayerJson::stopAllAnimation() {}
float KZLayerJson::getAnimationDuration(const char*) {
    return 0.0f;
}

bool KZLayerJson::initFromJson(const engine::JsonDocument&, const std::string& file) {
    jsonFileName_ = file;
    // Set before any member is read, because the reports of in_ carry this name.
    in_.file = file;
    removeAllChildrenWithCleanup(true);
    // The table is emptied together with the children, so a layer that is initialised again does
    // not answer with entries of its former tree.
    keys_.clear();
    nodes_.clear();
    return true;
}

}  // namespace framework
