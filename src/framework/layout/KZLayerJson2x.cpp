/*
 * Builds a node tree from a parsed 2.x layout and plays the key-frame timeline that comes with it.
 * Loading runs from the file name to the document to initFromJson, which reads the root record
 * into this layer; readJsonNode and createAndReadJsonNode then call each other down the tree, and
 * a reader chosen by "ctype" fills in each node. Nested layouts go through the same path on layers
 * of their own, and the shared fileChain() list stops them from including themselves. The timeline
 * is made after the nodes and kept as a template: a play runs a clone of it tagged kActionTag,
 * which is the tag stopAllAnimation looks for.
 */
#include "framework/layout/KZLayerJson2x.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"

namespace framework {

using engine::JsonValue;
using engine::Node;
using engine::Vec2;

namespace {

// One row of the lookup from a record's "ctype" text to the kind that selects its reader.
struct CTypeKind {
    const char* ctype;
    int kind;
};

// Several texts may share a kind: Panel, Layer and SingleNode records all become plain layers. A
// child whose "ctype" is not listed here is left out together with its whole subtree, so
// supporting a new record type starts with a row in this table.
constexpr CTypeKind kKinds[] = {
    {"SpriteObjectData", kJsonNodeSprite},
    {"QMSpriteObjectData", kJsonNodeSprite},
    {"ImageViewObjectData", kJsonNodeImageView},
    {"PanelObjectData", kJsonNodeLayer},
    {"LayerObjectData", kJsonNodeLayer},
    {"SingleNodeObjectData", kJsonNodeLayer},
    {"QMSpineObjectData", kJsonNodeSkeleton},
    {"ButtonObjectData", kJsonNodeButton},
    {"TextObjectData", kJsonNodeLabel},
    {"TextBMFontObjectData", kJsonNodeBMFont},
    {"ListViewObjectData", kJsonNodeListView},
    {"ScrollViewObjectData", kJsonNodeScrollView},
    {"PageViewObjectData", kJsonNodePageView},
    {"ParticleObjectData", kJsonNodeParticle},
    {"ProjectNodeObjectData", kJsonNodeLayerJson},
    {"GameMapObjectData", kJsonNodeTiledMap},
};

// The kinds that readJsonNodeOptionsScrollLayer builds as a KZScrollLayer, and so the ones that
// need initWithSubNodes once their children are in place.
bool isScrollKind(int kind) {
    return kind == kJsonNodeScrollView || kind == kJsonNodeListView || kind == kJsonNodePageView;
}

/// The GL blend factors a layout may name.
bool isBlendFactor(int value) {
    // Zero, one, and the GL block from 768 to 776. For example 771 (0x0303) passes, while 2 and
    // 777 are refused.
    return value == 0 || value == 1 || (value >= 0x0300 && value <= 0x0308);
}

// A node that draws nothing itself but still carries a name, a position and children, used for
// "LayoutOnly" records. Cascading is turned on so that the colour and opacity set on it reach
// those children.
Node* plainNode() {
    Node* plain = Node::create();
    plain->setCascadeColorEnabled(true);
    plain->setCascadeOpacityEnabled(true);
    return plain;
}

/// Keeps the chain of layout files being built, for the length of one build.
class FileChainEntry {
public:
    // The push is undone by the destructor, so every way out of a build, early returns included,
    // takes the file off the list again. Entries must end in the reverse order of their making,
    // because the destructor removes whatever is last.
    FileChainEntry(std::vector<std::string>& chain, const std::string& file) : chain_(chain) { chain_.push_back(file); }
    ~FileChainEntry() { chain_.pop_back(); }
    // A copy would pop the list a second time and remove the entry of an outer layout.
    FileChainEntry(const FileChainEntry&) = delete;
    FileChainEntry& operator=(const FileChainEntry&) = delete;

private:
    // Held by reference, so the list must outlive the entry.
    std::vector<std::string>& chain_;
};

}  // namespace

// Returns an autoreleased layer, which the caller has to add to a parent or retain to keep. On
// failure the layer is deleted directly, which is allowed only because it has not yet been handed
// to the autorelease pool. A document without usable content still counts as success and gives an
// empty layer.
KZLayerJson2x* KZLayerJson2x::create(const std::string& file) {
    auto* layer = new KZLayerJson2x();
    if (!layer->initFromJsonFile(file)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Refuses a file before reading it if it is already being built further up, or if too many files
// are open. When a.json nests b.json and that nests a.json again, the chain is [a.json, b.json] at
// the third call, a.json is found in it and the result is false. Names are compared as plain text,
// so two spellings of one path count as different files and only the depth limit ends such a loop.
bool KZLayerJson2x::initFromJsonFile(const std::string& file) {
    std::vector<std::string>& chain = fileChain();
    if (std::find(chain.begin(), chain.end(), file) != chain.end()) {
        const std::string& outer = chain.back();
        engine::logError("KZUtils", "%s: nested layout \"%s\" includes itself, not built", outer.c_str(), file.c_str());
        return false;
    }
    // The chain holds only files whose build is still going on. Layouts nested side by side
    // therefore do not add up, and the same file may be used many times in one parent.
    if (chain.size() >= static_cast<size_t>(kMaxFileDepth)) {
        engine::logError("KZUtils", "%s: nested layout \"%s\" lies deeper than %d files, not built",
                         chain.back().c_str(), file.c_str(), kMaxFileDepth);
        return false;
    }
    std::unique_ptr<engine::JsonDocument> document = readJsonFromFile(file);
    // A document that could not be read gives false before the layer is initialised. The document
    // is owned by this call and is freed when it returns.
    return document && initFromJson(*document, file);
}

// Returns false only when init() fails. Missing layout objects are reported and still give true,
// so a caller cannot tell an empty layout from a full one by the result.
bool KZLayerJson2x::initFromJson(const engine::JsonDocument& document, const std::string& file) {
    if (!init()) {
        return false;
    }
    KZLayerJson::initFromJson(document, file);
    // Must stand before the first node is read, because nested layouts met on the way down look
    // for their ancestors in this list. It lasts until this method returns.
    FileChainEntry entry(fileChain(), file);
    // Clears what an earlier load may have left. While timeline_ is null the play methods return
    // null and the duration is 0, which is also the lasting state of a layout without a timeline.
    timeline_ = nullptr;
    depth_ = 0;
    // The layout sits two levels down, in a "Content" object inside another "Content" object. The
    // node tree and the timeline are both read from the inner one.
    const JsonValue content = in_.getObject(in_.getObject(document.root(), "Content"), "Content");
    if (!content) {
        in_.report("%s", "no \"Content\".\"Content\" object: not a 2.x layout, nothing built");
        return true;
    }
    const JsonValue root = in_.getObject(content, "ObjectData");
    if (root) {
        // The root record does not create a node: its options are applied to this layer, and its
        // children become this layer's children.
        readJsonNode(root, this);
    } else {
        in_.report("%s", "no \"ObjectData\" object, nothing built");
    }
    // Made after the tree, since gotoFrame puts the nodes just built into the state of frame 0. A
    // layout without a timeline simply keeps the values from its records.
    KZActionTimeline* timeline = KZActionTimeline::createActionTimeline(content, file);
    if (timeline != nullptr) {
        timeline->setTag(kActionTag);
        timeline_ = timeline;
        timeline->gotoFrame(this, 0);
    }
    return true;
}

// Looks for an exact, case-sensitive match. Null is accepted because a record may have no "ctype",
// and it counts as unknown.
int KZLayerJson2x::nodeKind(const char* ctype) {
    if (ctype == nullptr) {
        return kJsonNodeUnknown;
    }
    for (const CTypeKind& entry : kKinds) {
        if (std::strcmp(entry.ctype, ctype) == 0) {
            return entry.kind;
        }
    }
    return kJsonNodeUnknown;
}

// Reads the record's own options first and then its children, depth first. The node returned may
// differ from the one passed in: a reader can create it, replace it with a plain node, or refuse
// the record with null, in which case the children are not read either. Callers must go on with
// the result and not with their argument.
Node* KZLayerJson2x::readJsonNode(const JsonValue& record, Node* node) {
    node = readJsonNodeOptions(record, node);
    if (node == nullptr) {
        return nullptr;
    }
    const JsonValue children = in_.getArray(record, "Children");
    // depth_ is 0 while the root's options are read and grows by one per level, so a node at level
    // kMaxDepth is kept but loses its children. The test comes before the increment, which keeps
    // the counter balanced on this early return.
    if (children.size() > 0 && depth_ >= kMaxDepth) {
        in_.report("nodes nest deeper than %d, the children of \"%s\" are dropped", kMaxDepth, node->getName().c_str());
        return node;
    }
    ++depth_;
    // Counts only the children really added, so skipped records leave no gap in the z order. Of
    // three records with the second refused, the first gets 10 and the third gets 20. The step of
    // 10 leaves nine free orders between neighbours.
    int added = 0;
    for (const JsonValue element : children) {
        Node* child = createAndReadJsonNode(element);
        if (child == nullptr) {
            continue;
        }
        ++added;
        node->addChild(child, added * 10);
        // By now the child has its options, its own children and its parent, so the saved
        // properties are those of the finished layout node.
        if (KZBase* base = KZBase::convertToKZBase(child)) {
            base->saveCurrentProperties();
        }
        // Runs after the scroll layer's own children were added by the recursive call. The "ctype"
        // is tested as well as the class, so a scroll layer that came from a record of another
        // kind is left alone.
        if (auto* scroll = dynamic_cast<KZScrollLayer*>(child);
            scroll != nullptr && isScrollKind(nodeKind(element.getString("ctype")))) {
            scroll->initWithSubNodes(true);
        }
    }
    --depth_;
    // Runs at the end of the list's own readJsonNode, when its items exist, and so before the
    // parent calls initWithSubNodes on it. Horizontal lists keep the positions from the layout.
    if (nodeKind(record.getString("ctype")) == kJsonNodeListView) {
        auto* scroll = dynamic_cast<KZScrollLayer*>(node);
        if (scroll != nullptr && !scroll->isHScrollbox()) {
            alignListTop(node);
        }
    }
    return node;
}

// Makes the node for one child record and reads it with everything below it. Null means the child
// is to be left out: the record is not an object, its "ctype" is unknown, the node could not be
// made, or its reader refused it.
Node* KZLayerJson2x::createAndReadJsonNode(const JsonValue& record) {
    if (!record.isObject()) {
        in_.report("%s", "a child is not an object, skipped");
        return nullptr;
    }
    const int kind = nodeKind(in_.getString(record, "ctype", nullptr));
    if (kind == kJsonNodeUnknown) {
        return nullptr;
    }
    const char* nameText = record.getString("Name", "");
    const std::string name = nameText != nullptr ? nameText : "";
    Node* node = nullptr;
    // The kinds listed can be made from the kind alone. The others need a file name or a scroll
    // direction out of the record, so node stays null here and their reader creates it.
    switch (kind) {
        case kJsonNodeLayer:
        case kJsonNodeSprite:
        case kJsonNodeButton:
        case kJsonNodeLabel:
        case kJsonNodeBMFont:
        case kJsonNodeImageView:
        case kJsonNodeLayerJson:
            node = createJsonNodeByType(name, kind, nullptr, nullptr, false);
            if (node == nullptr) {
                return nullptr;
            }
            break;
        default:
            break;
    }
    // Hold the new node while it is read: a reader may replace it.
    engine::RefPtr<Node> hold(node);
    node = readJsonNode(record, node);
    // Called with the node that came out of reading, not the one first created, and only after its
    // whole subtree is in place. The parent adds it after this.
    if (node != nullptr) {
        readJsonNodeCompleted(name, node);
    }
    return node;
}

// Picks the reader by kind, then applies what is common to the kinds. The order matters, because
// the reader may return a different node and because the common part uses the content size the
// reader has set.
Node* KZLayerJson2x::readJsonNodeOptions(const JsonValue& record, Node* node) {
    const int kind = nodeKind(record.getString("ctype"));
    const char* nameText = in_.getString(record, "Name", "");
    const std::string name = nameText != nullptr ? nameText : "";
    // A kind outside the range hands the node back untouched, without a name or general options.
    // Children with an unknown "ctype" are filtered out earlier by createAndReadJsonNode, so this
    // concerns the root record.
    if (kind < kJsonNodeLayer || kind > kJsonNodeTiledMap) {
        return node;
    }
    Node* result = nullptr;
    switch (kind) {
        case kJsonNodeLayer:
            result = readJsonNodeOptionsLayer(record, node);
            break;
        case kJsonNodeSprite:
            result = readJsonNodeOptionsSprite(record, node);
            break;
        case kJsonNodeButton:
            result = readJsonNodeOptionsButton(record, node);
            break;
        case kJsonNodeLabel:
            result = readJsonNodeOptionsLabel(record, node);
            break;
        case kJsonNodeSkeleton:
            result = readJsonNodeOptionsSpine(record, name);
            break;
        case kJsonNodeBMFont:
            result = readJsonNodeOptionsBMFont(record, node);
            break;
        case kJsonNodeScrollView:
        case kJsonNodeListView:
        case kJsonNodePageView:
            result = readJsonNodeOptionsScrollLayer(record, name, kind);
            break;
        case kJsonNodeImageView:
            result = readJsonNodeOptionsImageView(record, node);
            break;
        case kJsonNodeParticle:
            result = readJsonNodeOptionsParticle(record, name);
            break;
        case kJsonNodeLayerJson:
            result = readJsonNodeOptionsLayerJson(record, node);
            break;
        case kJsonNodeTiledMap:
            result = readJsonNodeOptionsTMXTiledMap(record, name);
            break;
        default:
            break;
    }
    if (result == nullptr) {
        return nullptr;
    }
    result->setName(name);
    readJsonNodeOptionsGeneral(record, result, kind);
    // The root record is read into this layer, which must not be registered as a sub node of
    // itself.
    if (result != this) {
        addSubNode(name, result);
    }
    return result;
}

// Applies the properties shared by the kinds. Missing members fall back to neutral values: tag -1,
// anchor and position 0, scale 1, no rotation, visible and opacity 255. Being applied after the
// kind's own reader, these values win over what that reader set.
void KZLayerJson2x::readJsonNodeOptionsGeneral(const JsonValue& record, Node* node, int kind) {
    node->setTag(in_.getInt(record, "Tag", -1));
    const JsonValue anchor = in_.getObject(record, "AnchorPoint");
    const Vec2 anchorPoint(in_.getFloatRound2(anchor, "ScaleX", 0.0f), in_.getFloatRound2(anchor, "ScaleY", 0.0f));
    node->setAnchorPoint(anchorPoint);
    // Layers ignore their anchor point when placed, so one with a non-zero anchor has to be
    // switched over. A 100 x 100 layer anchored at (0.5, 0.5) and placed at (200, 200) then covers
    // 150 to 250 on both axes instead of 200 to 300.
    if (kind == kJsonNodeLayer && (anchorPoint.x != 0.0f || anchorPoint.y != 0.0f)) {
        node->setIgnoreAnchorPointForPosition(false);
    }
    const JsonValue position = in_.getObject(record, "Position");
    node->setPosition(Vec2(in_.getFloatRound2(position, "X", 0.0f), in_.getFloatRound2(position, "Y", 0.0f)));
    const JsonValue scale = in_.getObject(record, "Scale");
    node->setScaleX(in_.getFloatRound2(scale, "ScaleX", 1.0f));
    node->setScaleY(in_.getFloatRound2(scale, "ScaleY", 1.0f));
    node->setRotation(in_.getFloatRound2(record, "Rotation", 0.0f));
    const float skewX = in_.getFloatRound2(record, "RotationSkewX", 0.0f);
    float skewY = in_.getFloatRound2(record, "RotationSkewY", 0.0f);
    node->setRotationSkewX(skewX);
    // Two nearly equal skews are made equal, so that the node only turns and is not sheared by a
    // rounding difference. Skews of 30 and 30.2 both become 30, while 30 and 30.5 stay as they
    // are.
    if (std::fabs(skewX - skewY) < 0.25f) {
        skewY = skewX;
    }
    node->setRotationSkewY(skewY);
    // For text labels the reader has already used "CColor" as the text colour, so it is not
    // applied to the node again. Bitmap font labels do get it here.
    if (kind != kJsonNodeLabel) {
        node->setColor(in_.getColor(record, "CColor"));
    }
    node->setVisible(in_.getBool(record, "VisibleForFrame", true));
    node->setOpacity(in_.getByte(record, "Alpha", 255));

    const int actionTag = in_.getInt(record, "ActionTag", 0);
    KZBase* base = KZBase::convertToKZBase(node);
    if (base == nullptr) {
        // A node that is not a KZBase has no field for the action tag, so the number itself is
        // kept in the user-data pointer: tag 1234 is stored as the pointer value 1234. It is not
        // an address and must not be dereferenced or freed, and setting other user data on such a
        // node loses the tag.
        node->setUserData(reinterpret_cast<void*>(static_cast<std::intptr_t>(actionTag)));
        return;
    }
    const char* user = in_.getString(record, "UserData", "");
    base->setUserString(user != nullptr ? user : "");
    base->setAnimationActionTag(actionTag);
    // The mere presence of the member makes the node clickable; its value is not looked at. The
    // touch rectangle is taken from the content size at this moment, which is why the kind's
    // reader has to run first.
    if (record.has("CallBackName")) {
        base->setTouchSwallowsTouches(true);
        base->setClickAble(true);
        base->noClickMoveEffect();
        const engine::Size& size = node->getContentSize();
        base->setCustomizeTouchRect(engine::Rect(0.0f, 0.0f, size.width, size.height), true);
    }
}

// Reads size, clipping and background, in that order. It also serves the scroll kinds through
// readJsonNodeOptionsScrollLayer. A node that is not a KZLayer is returned as it is.
Node* KZLayerJson2x::readJsonNodeOptionsLayer(const JsonValue& record, Node* node) {
    auto* layer = dynamic_cast<KZLayer*>(node);
    if (layer == nullptr) {
        return node;
    }
    const JsonValue size = in_.getObject(record, "Size");
    if (size) {
        layer->setContentSize(engine::Size(in_.getFloatRound2(size, "X", 0.0f), in_.getFloatRound2(size, "Y", 0.0f)));
    }
    // Fetched after the size is set, because the clip area and the background's size and centre
    // are worked out from it. Without a "Size" member it is the size the layer was created with.
    const engine::Size& box = layer->getContentSize();
    if (in_.getBool(record, "ClipAble", false)) {
        layer->setClipArea(engine::Rect(0.0f, 0.0f, box.width, box.height), false);
    }
    // Centres a background in the layer: a 300 x 200 box puts its middle at (150, 100). Colour
    // layers would otherwise ignore their anchor and start at that point, hence the first call.
    // The background goes into the protected node, apart from the layout's own children, and its
    // tag is how the scroll reader finds it.
    auto place = [&](Node* background) {
        background->setIgnoreAnchorPointForPosition(false);
        background->setAnchorPoint(Vec2(0.5f, 0.5f));
        background->setPosition(Vec2(box.width / 2.0f, box.height / 2.0f));
        layer->getProtectedNode()->addChild(background, 0, kBackgroundTag);
    };
    // 1 selects a single colour and 2 a gradient; other values give no colour background. The
    // colours have three components only, so the opacity comes from "BackColorAlpha", and a
    // gradient uses it at both ends.
    const int combo = in_.getInt(record, "ComboBoxIndex", 0);
    const uint8_t alpha = in_.getByte(record, "BackColorAlpha", 255);
    if (combo == 1) {
        const engine::Color3B c = in_.getColor(record, "SingleColor");
        place(engine::LayerColor::create(engine::Color4B(c.r, c.g, c.b, alpha), box.width, box.height));
    } else if (combo == 2) {
        const engine::Color3B a = in_.getColor(record, "FirstColor");
        const engine::Color3B b = in_.getColor(record, "EndColor");
        const JsonValue vector = in_.getObject(record, "ColorVector");
        const Vec2 direction(in_.getFloatRound2(vector, "ScaleX", 1.0f), in_.getFloatRound2(vector, "ScaleY", 1.0f));
        engine::LayerGradient* gradient = engine::LayerGradient::create(
            engine::Color4B(a.r, a.g, a.b, alpha), engine::Color4B(b.r, b.g, b.b, alpha), direction);
        // This form of create takes colours and a direction but no size, so the gradient is fitted
        // to the layer here.
        gradient->setContentSize(box);
        place(gradient);
    }
    const std::string file = in_.getPath(record, "FileData");
    // The image is independent of the colour above. Both can be present, and the image, added
    // later with the same z order, is drawn over the colour.
    if (!file.empty() && in_.checkFileExists(file, "background image")) {
        Node* background = nullptr;
        // A nine-part image is stretched to fill the layer, while a plain one keeps its own size
        // and is only centred.
        if (in_.getBool(record, "Scale9Enable", false)) {
            const engine::Rect insets = readCapInsets(record);
            engine::Scale9Sprite* sprite = engine::Scale9Sprite::create(file, insets);
            if (sprite != nullptr) {
                sprite->setScale9Enabled(true);
                sprite->setContentSize(box);
            }
            background = sprite;
        } else {
            background = engine::Sprite::create(file);
        }
        if (background != nullptr) {
            place(background);
        } else {
            in_.report("background image \"%s\" cannot be loaded", file.c_str());
        }
    }
    return node;
}

// Also the first step for image views and buttons, whose readers go on only if the result is still
// of their own class. "EditorOnly" wins over "LayoutOnly" and drops the record with its children.
Node* KZLayerJson2x::readJsonNodeOptionsSprite(const JsonValue& record, Node* node) {
    if (in_.getBool(record, "EditorOnly", false)) {
        return nullptr;
    }
    if (in_.getBool(record, "LayoutOnly", false)) {
        // Takes the place of the sprite passed in, which is let go when the caller's hold ends.
        // The record's children are then added to this plain node.
        return plainNode();
    }
    auto* sprite = dynamic_cast<KZSprite*>(node);
    if (sprite == nullptr) {
        return node;
    }
    const std::string file = in_.getPath(record, "FileData");
    if (!file.empty()) {
        // The result is not used: loading is attempted either way.
        in_.checkFileExists(file, "image");
        sprite->initWithFile(file, true);
    }
    sprite->setFlippedX(in_.getBool(record, "FlipX", false));
    sprite->setFlippedY(in_.getBool(record, "FlipY", false));
    const engine::BlendFunc blend = readBlendFunc(record);
    if (auto* view = dynamic_cast<KZSpriteImageView*>(sprite)) {
        view->setBlendFunc(blend);
    } else {
        sprite->setBlendFunc(blend);
    }
    return node;
}

Node* KZLayerJson2x::readJsonNodeOptionsImageView(const JsonValue& record, Node* node) {
    Node* result = readJsonNodeOptionsSprite(record, node);
    auto* view = dynamic_cast<KZSpriteImageView*>(result);
    if (view == nullptr) {
        return result;
    }
    // Set after the sprite reader has loaded the image, so that the layout's size replaces the one
    // taken from the picture.
    const JsonValue size = in_.getObject(record, "Size");
    if (size) {
        view->setContentSize(engine::Size(in_.getFloatRound2(size, "X", 0.0f), in_.getFloatRound2(size, "Y", 0.0f)));
    }
    if (in_.getBool(record, "Scale9Enable", false)) {
        view->setCapInsets(readCapInsets(record));
        view->setScale9Enabled(true);
    }
    return result;
}

// Builds on the image view reader, which in turn runs the sprite reader, so "FileData", size and
// nine-part settings are already applied. "NormalFileData", when given, is then loaded over that
// image.
Node* KZLayerJson2x::readJsonNodeOptionsButton(const JsonValue& record, Node* node) {
    Node* result = readJsonNodeOptionsImageView(record, node);
    auto* button = dynamic_cast<KZButton*>(result);
    if (button == nullptr) {
        return result;
    }
    const std::string normal = in_.getPath(record, "NormalFileData");
    const std::string pressed = in_.getPath(record, "PressedFileData");
    const std::string disabled = in_.getPath(record, "DisabledFileData");
    if (!normal.empty()) {
        in_.checkFileExists(normal, "button image");
        button->initWithFile(normal, true);
        button->setNormalFileName(normal.c_str());
    }
    if (!disabled.empty()) {
        button->setDisabledFileName(disabled.c_str());
    }
    if (!pressed.empty()) {
        button->setSelectedFileName(pressed.c_str());
        // A button with a pressed picture of its own shows the press by the change of image, so
        // the move effect is turned off. With the same picture for both states, or no normal one,
        // the effect stays.
        if (!normal.empty() && pressed != normal) {
            button->noClickMoveEffect();
        }
    }
    const char* text = in_.getString(record, "ButtonText", "");
    const std::string font = in_.getPath(record, "FontResource");
    const float fontSize = static_cast<float>(in_.getInt(record, "FontSize", 14));
    const engine::Color3B color = in_.getColor(record, "TextColor");
    // With a font file the title, font, size and colour go in together. Without one the title is
    // set first, and size and colour follow as separate calls.
    if (!font.empty()) {
        in_.checkFileExists(font, "font");
        button->setTitle(text != nullptr ? text : "", font, fontSize, color);
    } else {
        button->setTitle(text != nullptr ? text : "");
        button->setTitleFontSize(fontSize);
        button->setTitleColor(color);
    }
    // Done last, so that a button starting out disabled already has its title and the name of its
    // disabled picture.
    button->setEnabled(in_.getBool(record, "DisplayState", true), true);
    return result;
}

// Fills a label made earlier by createAndReadJsonNode. The text comes last, after box, alignment,
// font and effects are settled.
Node* KZLayerJson2x::readJsonNodeOptionsLabel(const JsonValue& record, Node* node) {
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label == nullptr) {
        return node;
    }
    const JsonValue size = in_.getObject(record, "Size");
    // Without "IsCustomSize" the "Size" member is ignored and the label takes its size from its
    // text.
    if (in_.getBool(record, "IsCustomSize", false) && size) {
        label->setDimensions(in_.getFloatRound2(size, "X", 0.0f), in_.getFloatRound2(size, "Y", 0.0f));
    }
    engine::TextHAlignment h = engine::TextHAlignment::Left;
    // The test is whether the member exists, not what the text is. Left applies only when it is
    // absent; a present one gives centre for "HT_Center" and right for anything else, null
    // included. The vertical alignment below follows the same pattern with top, centre and bottom.
    if (const char* text = in_.getString(record, "HorizontalAlignmentType", nullptr);
        record.has("HorizontalAlignmentType")) {
        h = text != nullptr && std::strcmp(text, "HT_Center") == 0 ? engine::TextHAlignment::Center
                                                                   : engine::TextHAlignment::Right;
    }
    engine::TextVAlignment v = engine::TextVAlignment::Top;
    if (const char* text = in_.getString(record, "VerticalAlignmentType", nullptr);
        record.has("VerticalAlignmentType")) {
        v = text != nullptr && std::strcmp(text, "VT_Center") == 0 ? engine::TextVAlignment::Center
                                                                   : engine::TextVAlignment::Bottom;
    }
    label->setAlignment(h, v);
    const float fontSize = static_cast<float>(in_.getInt(record, "FontSize", 14));
    const std::string font = in_.getPath(record, "FontResource");
    // Starts from the label's current configuration and changes only path and size, so its other
    // settings survive. The outline is read only in this branch; a label on the system font has
    // none.
    if (!font.empty()) {
        engine::TTFConfig config = label->getTTFConfig();
        config.fontFilePath = font;
        config.fontSize = fontSize;
        if (!label->setTTFConfig(config)) {
            in_.report("font \"%s\" cannot be loaded", font.c_str());
        }
        if (in_.getBool(record, "OutlineEnabled", false)) {
            const engine::Color3B c = in_.getColor(record, "OutlineColor");
            label->enableOutline(engine::Color4B(c.r, c.g, c.b, 255), in_.getInt(record, "OutlineSize", 1));
        }
    } else {
        label->setSystemFontSize(fontSize);
    }
    // The default offset of (2, -2) puts the shadow to the right and below, as y grows upwards.
    // The blur is fixed at 0.
    if (in_.getBool(record, "ShadowEnabled", false)) {
        const engine::Color3B c = in_.getColor(record, "ShadowColor");
        label->enableShadow(engine::Color4B(c.r, c.g, c.b, 255),
                            Vec2(static_cast<float>(in_.getInt(record, "ShadowOffsetX", 2)),
                                 static_cast<float>(in_.getInt(record, "ShadowOffsetY", -2))),
                            0);
    }
    // The alpha is fixed at 255 because the label's transparency comes from "Alpha", which the
    // general options apply as node opacity.
    const engine::Color3B textColor = in_.getColor(record, "CColor");
    label->setTextColor(engine::Color4B(textColor.r, textColor.g, textColor.b, 255));
    if (record.has("LabelText")) {
        const char* text = in_.getString(record, "LabelText", "");
        label->setString(text != nullptr ? text : "");
    }
    return node;
}

// Creates the skeleton node itself, as it needs two file names from the record. Null leaves the
// record and its children out of the tree.
Node* KZLayerJson2x::readJsonNodeOptionsSpine(const JsonValue& record, const std::string& name) {
    if (in_.getBool(record, "EditorOnly", false)) {
        return nullptr;
    }
    if (in_.getBool(record, "LayoutOnly", false)) {
        return plainNode();
    }
    const std::string skeleton = in_.getPath(record, "JsonFile");
    std::string atlas = skeleton;
    // The atlas is expected beside the skeleton under the same base name: "hero/walk.json" gives
    // "hero/walk.atlas". A name without ".json" is passed on unchanged for both files.
    if (const size_t at = atlas.find(".json"); at != std::string::npos) {
        atlas.replace(at, 5, ".atlas");
    }
    Node* node = createJsonNodeByType(name, kJsonNodeSkeleton, skeleton.c_str(), atlas.c_str(), false);
    if (node == nullptr) {
        return nullptr;
    }
    // The skeleton runtime is reached through optional hooks, each tested before its call. With a
    // hook unset the node is still built, only without that skin or animation. The skin is chosen
    // before the animation starts.
    const KZLayoutSkeletonHooks& hooks = skeletonHooks();
    const char* skin = in_.getString(record, "Skin", "");
    if (skin != nullptr && *skin != '\0' && hooks.setSkin) {
        hooks.setSkin(node, skin);
    }
    const char* animation = in_.getString(record, "Animation", "");
    const bool loop = in_.getBool(record, "Loop", true);
    if (in_.getBool(record, "AutoPlay", true) && animation != nullptr && *animation != '\0' && hooks.playAnimation) {
        hooks.playAnimation(node, animation, loop);
    }
    return node;
}

// A font that fails to load is reported, but the label is kept and still receives its text.
Node* KZLayerJson2x::readJsonNodeOptionsBMFont(const JsonValue& record, Node* node) {
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label == nullptr) {
        return node;
    }
    const std::string font = in_.getPath(record, "LabelBMFontFile_CNB");
    if (!font.empty() && !label->setBMFontFilePath(font)) {
        in_.report("bitmap font \"%s\" cannot be loaded", font.c_str());
    }
    if (record.has("LabelText")) {
        const char* text = in_.getString(record, "LabelText", "");
        label->setString(text != nullptr ? text : "");
    }
    return node;
}

// Creates the node itself because the direction has to be known at creation. The member holding it
// depends on the kind, and only the exact text "Vertical" gives a vertical layer; a missing member
// means horizontal.
Node* KZLayerJson2x::readJsonNodeOptionsScrollLayer(const JsonValue& record, const std::string& name, int kind) {
    const char* member = kind == kJsonNodeScrollView ? "ScrollDirectionType" : "DirectionType";
    const char* direction = in_.getString(record, member, nullptr);
    const bool horizontal = direction == nullptr || std::strcmp(direction, "Vertical") != 0;
    Node* node = createJsonNodeByType(name, kind, nullptr, nullptr, horizontal);
    auto* scroll = dynamic_cast<KZScrollLayer*>(node);
    if (scroll == nullptr) {
        return nullptr;
    }
    readJsonNodeOptionsLayer(record, scroll);
    // The layer reader just called puts a background into the protected node under this tag. It is
    // locked only when one was really added.
    if (scroll->hasProtectedNode() && scroll->getProtectedNode()->getChildByTag(kBackgroundTag) != nullptr) {
        scroll->lockLayerJsonBackground();
    }
    scroll->setPaging(kind == kJsonNodePageView);
    return scroll;
}

// Returns null, and so leaves the record out, when no description file is named or it does not
// exist.
Node* KZLayerJson2x::readJsonNodeOptionsParticle(const JsonValue& record, const std::string& name) {
    const std::string file = in_.getPath(record, "FileData");
    Node* node = createJsonNodeByType(name, kJsonNodeParticle, file.c_str(), nullptr, false);
    auto* particle = dynamic_cast<engine::ParticleSystemQuad*>(node);
    if (particle == nullptr) {
        return nullptr;
    }
    // Tested first so that an emitter without the member keeps its own blend function. Calling
    // readBlendFunc regardless would replace it with the premultiplied default.
    if (record.has("BlendFunc")) {
        particle->setBlendFunc(readBlendFunc(record));
    }
    return node;
}

Node* KZLayerJson2x::readJsonNodeOptionsTMXTiledMap(const JsonValue& record, const std::string& name) {
    const std::string file = in_.getPath(record, "FileData");
    return createJsonNodeByType(name, kJsonNodeTiledMap, file.c_str(), nullptr, false);
}

// The nested layer was already created empty, and loading the file into it goes through the cycle
// and depth checks of initFromJsonFile. On failure the empty layer stays in the tree, so its name,
// position and children remain and the outer layout goes on building.
Node* KZLayerJson2x::readJsonNodeOptionsLayerJson(const JsonValue& record, Node* node) {
    auto* nested = dynamic_cast<KZLayerJson2x*>(node);
    if (nested == nullptr) {
        return node;
    }
    const std::string file = in_.getPath(record, "FileData");
    if (!file.empty() && !nested->initFromJsonFile(file)) {
        in_.report("nested layout \"%s\" is not built, an empty layer stands in", file.c_str());
    }
    return node;
}

// Makes the kinds that differ in 2.x and leaves the rest to the base class. Particles and tiled
// maps need an existing file1 and otherwise give null. The default case returns directly, so the
// cascade settings at the end apply only to nodes made here.
Node* KZLayerJson2x::createJsonNodeByType(const std::string& name, int kind, const char* file1, const char* file2,
                                          bool horizontal) {
    Node* node = nullptr;
    switch (kind) {
        case kJsonNodeImageView:
            node = KZSpriteImageView::create();
            break;
        case kJsonNodeParticle:
            if (file1 == nullptr || *file1 == '\0' || !in_.checkFileExists(file1, "particle description")) {
                return nullptr;
            }
            // The engine's emitter has no description reader: it runs with its own settings.
            node = engine::ParticleSystemQuad::createWithTotalParticles(100);
            break;
        case kJsonNodeLayerJson: {
            // Only initialised here; readJsonNodeOptionsLayerJson loads its file later. As in
            // create, it may be deleted directly only while it is not yet in the autorelease pool.
            auto* nested = new KZLayerJson2x();
            if (!nested->init()) {
                delete nested;
                return nullptr;
            }
            nested->autorelease();
            node = nested;
            break;
        }
        case kJsonNodeTiledMap:
            if (file1 == nullptr || *file1 == '\0' || !in_.checkFileExists(file1, "tiled map")) {
                return nullptr;
            }
            node = engine::TMXTiledMap::create(file1);
            if (node == nullptr) {
                in_.report("tiled map \"%s\" cannot be loaded", file1);
            }
            break;
        default:
            return KZLayerJson::createJsonNodeByType(name, kind, file1, file2, horizontal);
    }
    if (node != nullptr) {
        node->setCascadeColorEnabled(true);
        node->setCascadeOpacityEnabled(true);
    }
    return node;
}

// Falls back to premultiplied alpha when the object is missing. A missing member has its own
// default, so an object with only "Src" 770 gives (770, 771). One bad factor discards the pair:
// (1, 5) becomes the default, not (1, 771).
engine::BlendFunc KZLayerJson2x::readBlendFunc(const JsonValue& record) const {
    const JsonValue blend = in_.getObject(record, "BlendFunc");
    if (!blend) {
        return engine::BlendFunc::ALPHA_PREMULTIPLIED;
    }
    const int src = in_.getInt(blend, "Src", 1);
    const int dst = in_.getInt(blend, "Dst", 771);
    if (!isBlendFactor(src) || !isBlendFactor(dst)) {
        in_.report("blend function (%d, %d) is not made of GL blend factors, the default used", src, dst);
        return engine::BlendFunc::ALPHA_PREMULTIPLIED;
    }
    // The check above also rules out negative numbers, so the casts keep the values.
    return engine::BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)};
}

// The members give the origin and size of the stretchable middle part, not margins. Origin (10,
// 10) with width and height 10 on a 30 x 30 image leaves a border of 10 on every side. Missing
// members give 0.
engine::Rect KZLayerJson2x::readCapInsets(const JsonValue& record) const {
    return engine::Rect(in_.getFloat(record, "Scale9OriginX", 0.0f), in_.getFloat(record, "Scale9OriginY", 0.0f),
                        in_.getFloat(record, "Scale9Width", 0.0f), in_.getFloat(record, "Scale9Height", 0.0f));
}

// -- playing --------------------------------------------------------------------------------------------------

KZActionTimeline* KZLayerJson2x::play(bool stopOthers, Node* target, const TimelineCallback& onCreated,
                                      const std::function<void(KZActionTimeline&)>& trim,
                                      const std::function<void(KZActionTimeline&)>& start) {
    // The common path of most plays: stop, clone, trim, run, announce, start. trim may be empty,
    // but start is called without a test and must hold a function.
    if (!timeline_) {
        return nullptr;
    }
    // Has to come before the clone is run, since the clone carries the same tag and would be
    // stopped as well.
    if (stopOthers) {
        stopAllAnimation();
        timeline_->stopAllNodeAction(this);
    }
    // The template stays as loaded. Trimming or moving the clone cannot affect later plays, and
    // several clones can run at once, each at its own frame.
    KZActionTimeline* clone = timeline_->clone();
    clone->setTag(kActionTag);
    if (trim) {
        trim(*clone);
    }
    // A given target both receives the timeline and runs the action; otherwise this layer runs it.
    if (target != nullptr) {
        clone->setAnimationTarget(target);
        target->runAction(clone);
    } else {
        runAction(clone);
    }
    // Called between running and starting, so the caller can set up the clone before it is sent to
    // its first frame.
    if (onCreated) {
        onCreated(clone);
    }
    start(*clone);
    return clone;
}

// Plays from frame 0 to the end of the whole timeline, with nothing trimmed.
KZActionTimeline* KZLayerJson2x::playAllAnimation(bool stopOthers, bool loop, Node* target,
                                                  const TimelineCallback& onCreated) {
    return play(stopOthers, target, onCreated, nullptr,
                [loop](KZActionTimeline& t) { t.gotoFrameAndPlay(0, t.getDuration(), loop); });
}

// Keeps the whole timeline in the clone and only limits playing to the frames of the named range.
// A null or empty name plays everything.
KZActionTimeline* KZLayerJson2x::playAnimation(const char* name, bool stopOthers, bool loop, Node* target,
                                               const TimelineCallback& onCreated) {
    if (name == nullptr || *name == '\0') {
        return playAllAnimation(stopOthers, loop, target, nullptr);
    }
    const std::string range(name);
    return play(stopOthers, target, onCreated, nullptr, [range, loop](KZActionTimeline& t) {
        const auto info = t.getAnimationInfo(range);
        t.gotoFrameAndPlay(info.start, info.end, loop);
    });
}

// Removes the other animations from the clone but passes false for removeFrames, which is the one
// difference from playAnimationFramesOnly.
KZActionTimeline* KZLayerJson2x::playAnimationOnly(const char* name, bool stopOthers, bool loop, Node* target,
                                                   const TimelineCallback& onCreated) {
    return playAnimationFramesOnly(name, stopOthers, loop, target, onCreated, false);
}

KZActionTimeline* KZLayerJson2x::playAnimationFramesOnly(const char* name, bool stopOthers, bool loop, Node* target,
                                                         const TimelineCallback& onCreated) {
    return playAnimationFramesOnly(name, stopOthers, loop, target, onCreated, true);
}

// Shared body of the two trimmed plays. The trimming happens before the clone is run, and the
// frame range is looked up afterwards on the trimmed clone.
KZActionTimeline* KZLayerJson2x::playAnimationFramesOnly(const char* name, bool stopOthers, bool loop, Node* target,
                                                         const TimelineCallback& onCreated, bool removeFrames) {
    const std::string range = name != nullptr ? name : "";
    return play(
        stopOthers, target, onCreated,
        [range, removeFrames](KZActionTimeline& t) { t.removeOtherAnimationTimeline(range.c_str(), removeFrames); },
        [range, loop](KZActionTimeline& t) {
            const auto info = t.getAnimationInfo(range);
            t.gotoFrameAndPlay(info.start, info.end, loop);
        });
}

// Does the steps of play itself, because it runs on the given node and sets the clone's positions
// relative to it. stopOthers here ends all actions of that node, not just timelines, and leaves
// those of this layer alone. Without a name the whole timeline is played.
KZActionTimeline* KZLayerJson2x::playAnimationRelative(Node* node, const char* name, bool stopOthers, bool loop,
                                                       const TimelineCallback& onCreated) {
    if (!timeline_ || node == nullptr) {
        return nullptr;
    }
    if (stopOthers) {
        node->stopAllActions();
    }
    KZActionTimeline* clone = timeline_->clone();
    clone->setTag(kActionTag);
    const bool named = name != nullptr && *name != '\0';
    if (named) {
        clone->removeOtherAnimationTimeline(name, true);
    }
    // The target is set before the relative positions are worked out, and both before the action
    // runs.
    clone->setAnimationTarget(node);
    clone->setPositionFrameRelative(node);
    node->runAction(clone);
    if (onCreated) {
        onCreated(clone);
    }
    if (named) {
        const auto info = clone->getAnimationInfo(name);
        clone->gotoFrameAndPlay(info.start, info.end, loop);
    } else {
        clone->gotoFrameAndPlay(0, clone->getDuration(), loop);
    }
    return clone;
}

// Works by tag, so other actions running on this layer go on. A play started on another target
// runs on that node and has to be stopped there.
void KZLayerJson2x::stopAllAnimation() {
    stopAllActionsByTag(kActionTag);
}

// Gives 0 when the layout has no timeline; otherwise the template answers, so nothing needs to be
// playing.
float KZLayerJson2x::getAnimationDuration(const char* name) {
    return timeline_ ? timeline_->getAnimationDuration(name) : 0.0f;
}

}  // namespace framework
