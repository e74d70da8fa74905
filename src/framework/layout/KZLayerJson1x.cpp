/*
 * Builds the node tree of a 1.x layout and runs its animations as ordinary engine actions.
 * initFromJson loads the sprite sheets, reads the tree and then the animations, in that order,
 * since images need the sheets and animations find their nodes by name. createAndReadJsonNode and
 * readJsonNode call each other down the tree, and readJsonNodeOptions applies one record's values
 * to one node. Each animation is stored as parallel lists of nodes and prepared actions; playing
 * runs copies of them, and stopping finds those copies by tag. No timeline object exists here, so
 * the play methods return null even when they succeed.
 */
#include "framework/layout/KZLayerJson1x.h"

#include <cmath>
#include <cstring>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"

namespace framework {

using engine::JsonValue;
using engine::Node;
using engine::Vec2;

namespace {

struct ClassKind {
    const char* classname;
    int kind;
};

// A record whose class name is not listed is skipped with its children, without an error line.
// "ImageView" maps to the sprite kind, not to kJsonNodeImageView.
constexpr ClassKind kKinds[] = {
    {"Panel", kJsonNodeLayer},           {"ImageView", kJsonNodeSprite},     {"Button", kJsonNodeButton},
    {"Label", kJsonNodeLabel},           {"QMSpineView", kJsonNodeSkeleton}, {"LabelBMFont", kJsonNodeBMFont},
    {"ScrollView", kJsonNodeScrollView}, {"ListView", kJsonNodeListView},    {"PageView", kJsonNodePageView},
};

/// The 1.x "tweenType" numbering; the slots past circle in-out differ from the timeline's (23 is back out).
engine::tween::EaseType easingOf(int tweenType) {
    using engine::tween::EaseType;
    // Values 1 to 21 match the engine's numbering and are cast directly. 0, which is also the
    // value for a missing member, and numbers outside 1 to 27 end as Linear.
    if (tweenType >= 1 && tweenType <= 21) {
        return static_cast<EaseType>(tweenType);
    }
    switch (tweenType) {
        case 22:
            return EaseType::ElasticIn;
        case 23:
            return EaseType::BackOut;
        case 24:
            return EaseType::BackInOut;
        case 25:
            return EaseType::BounceIn;
        case 26:
            return EaseType::BounceOut;
        case 27:
            return EaseType::BounceInOut;
        default:
            return EaseType::Linear;
    }
}

// Keeps the slash, so the result can be put straight before a file name: "ui/main.json" gives
// "ui/" and "main.json" gives an empty string.
std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

Vec2 anchorOffset(const Node* parent) {
    if (parent == nullptr) {
        return Vec2();
    }
    const engine::Size& size = parent->getContentSize();
    return Vec2(size.width * parent->getAnchorPoint().x, size.height * parent->getAnchorPoint().y);
}

}  // namespace

// Does not test the format first: valid JSON without a "widgetTree" gives an empty layer and an
// error line, not null.
KZLayerJson1x* KZLayerJson1x::create(const std::string& file) {
    auto* layer = new KZLayerJson1x();
    if (!layer->initFromJsonFile(file)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool KZLayerJson1x::initFromJsonFile(const std::string& file) {
    std::unique_ptr<engine::JsonDocument> document = readJsonFromFile(file);
    return document && initFromJson(*document, file);
}

int KZLayerJson1x::nodeKind(const char* classname) {
    if (classname == nullptr) {
        return kJsonNodeUnknown;
    }
    for (const ClassKind& entry : kKinds) {
        if (std::strcmp(entry.classname, classname) == 0) {
            return entry.kind;
        }
    }
    return kJsonNodeUnknown;
}

bool KZLayerJson1x::initFromJson(const engine::JsonDocument& document, const std::string& file) {
    if (!init()) {
        return false;
    }
    // The base part removes the old children and clears the table, and the lines after it reset
    // this reader's own state, so nothing of an earlier read remains.
    KZLayerJson::initFromJson(document, file);
    animations_.clear();
    spriteSheets_ = false;
    depth_ = 0;
    const JsonValue root = document.root();
    const JsonValue textures = in_.getArray(root, "textures");
    const JsonValue images = in_.getArray(root, "texturesPng");
    // Sheets and images are paired by index, so arrays of different length cannot be matched. Two
    // sheets with one image load nothing, and image names are then read as plain files.
    if (textures.size() > 0 && textures.size() == images.size()) {
        // Set even if a sheet below fails to load: image names still count as frame names then,
        // and each missing one is reported.
        spriteSheets_ = true;
        const std::string folder = folderOf(file);
        for (int i = 0; i < textures.size(); ++i) {
            const std::string sheet = in_.checkedPath(textures.itemAt(i).stringValue(), "sprite sheet");
            const std::string image = in_.checkedPath(images.itemAt(i).stringValue(), "sprite sheet image");
            if (sheet.empty() || image.empty()) {
                continue;
            }
            // Sheet paths are relative to the layout's folder. The check on each path ran before
            // the folder was put in front.
            if (!engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(folder + sheet, folder + image)) {
                in_.report("sprite sheet \"%s\" cannot be loaded", (folder + sheet).c_str());
            }
        }
    }
    const JsonValue tree = in_.getObject(root, "widgetTree");
    if (!tree) {
        in_.report("%s", "no \"widgetTree\" object, nothing built");
        // Returning false would make create delete the layer, so a layout without a tree still
        // counts as built.
        return true;
    }
    // The root record is applied to this layer itself and creates no node of its own.
    readJsonNode(tree, this);
    const JsonValue animation = in_.getObject(root, "animation");
    for (const JsonValue record : in_.getArray(animation, "actionlist")) {
        readAnimation(record);
    }
    return true;
}

Node* KZLayerJson1x::createAndReadJsonNode(const JsonValue& record) {
    if (!record.isObject()) {
        in_.report("%s", "a child is not an object, skipped");
        return nullptr;
    }
    const int kind = nodeKind(in_.getString(record, "classname", nullptr));
    if (kind == kJsonNodeUnknown) {
        return nullptr;
    }
    const JsonValue options = in_.getObject(record, "options");
    const char* nameText = in_.getString(options, "name", "");
    const std::string name = nameText != nullptr ? nameText : "";
    Node* node = nullptr;
    // Skeleton and scrolling nodes need option values when they are made (file names, direction),
    // so readJsonNodeOptions creates them and node stays null until then.
    if (kind != kJsonNodeSkeleton && kind != kJsonNodeScrollView && kind != kJsonNodeListView &&
        kind != kJsonNodePageView) {
        node = createJsonNodeByType(name, kind, nullptr, nullptr, false);
        if (node == nullptr) {
            return nullptr;
        }
    }
    // The node has no parent yet, so this reference keeps it alive while its subtree is read.
    engine::RefPtr<Node> hold(node);
    node = readJsonNode(record, node);
    if (node != nullptr) {
        // Runs when the node's children are complete but before the node joins its parent, so its
        // position still lacks the parent's anchor offset. The root record does not come through
        // here.
        readJsonNodeCompleted(name, node);
    }
    return node;
}

Node* KZLayerJson1x::readJsonNode(const JsonValue& record, Node* node) {
    // The root counts as a layer whatever class name its record has.
    const int kind = node == this ? kJsonNodeLayer : nodeKind(record.getString("classname"));
    // The result replaces the argument, because for some kinds the node is only created in this
    // call.
    node = readJsonNodeOptions(in_.getObject(record, "options"), node, kind);
    if (node == nullptr) {
        return nullptr;
    }
    const JsonValue children = in_.getArray(record, "children");
    // The root's children are read at depth_ 0, so 128 levels below the root can exist. The node
    // at the limit is kept, and a node without children there is not reported.
    if (children.size() > 0 && depth_ >= kMaxDepth) {
        in_.report("nodes nest deeper than %d, the children of \"%s\" are dropped", kMaxDepth, node->getName().c_str());
        return node;
    }
    ++depth_;
    // Must follow the options, which set the size and anchor point used here.
    const Vec2 offset = anchorOffset(node);
    for (const JsonValue element : children) {
        Node* child = createAndReadJsonNode(element);
        if (child == nullptr) {
            continue;
        }
        node->addChild(child, child->getLocalZOrder());
        child->setPosition(child->getPosition() + offset);
        KZBase* base = KZBase::convertToKZBase(child);
        if (base != nullptr) {
            // The options step saved the position before the offset was added, so it has to be
            // saved again.
            base->saveCurrentPosition();
        }
        if (auto* scroll = dynamic_cast<KZScrollLayer*>(child)) {
            // By now the scroll node has all its children and its final place, which it needs
            // before it takes them over.
            scroll->initWithSubNodes(true);
        }
    }
    // Nothing between the increment and this line leaves the function, so the depth stays
    // balanced.
    --depth_;
    // Aligns the list while its children are still as read; the parent's loop calls
    // initWithSubNodes on it only afterwards. Horizontal lists are left alone.
    if (kind == kJsonNodeListView) {
        auto* scroll = dynamic_cast<KZScrollLayer*>(node);
        if (scroll != nullptr && !scroll->isHScrollbox()) {
            alignListTop(node);
        }
    }
    return node;
}

Node* KZLayerJson1x::readJsonNodeOptions(const JsonValue& options, Node* node, int kind) {
    const char* nameText = in_.getString(options, "name", "");
    const std::string name = nameText != nullptr ? nameText : "";
    const float width = in_.getFloat(options, "width", 0.0f);
    const float height = in_.getFloat(options, "height", 0.0f);
    // With the default of true, sprites, buttons and bitmap labels keep their natural size, and
    // width and height count only if the file says false. Layers and scrolling nodes use them in
    // both cases.
    const bool ignoreSize = in_.getBool(options, "ignoreSize", true);
    // A missing channel counts as 255, so a record without colour members gives white.
    auto colour = [&](const char* r, const char* g, const char* b) {
        return engine::Color3B(in_.getByte(options, r, 255), in_.getByte(options, g, 255),
                               in_.getByte(options, b, 255));
    };
    auto dataPath = [&](const char* member) { return in_.getPath(options, member, "path"); };

    switch (kind) {
        case kJsonNodeSprite:
        case kJsonNodeButton: {
            auto* sprite = dynamic_cast<KZSprite*>(node);
            if (sprite == nullptr) {
                return nullptr;
            }
            auto load = [&](const std::string& file) {
                // Once sheets are in use, the name is a frame name and is not looked for as a
                // file.
                if (spriteSheets_) {
                    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(file) == nullptr) {
                        in_.report("sprite frame \"%s\" is missing", file.c_str());
                    }
                    sprite->initWithSpriteFrameName(file);
                } else {
                    in_.checkFileExists(file, "image");
                    sprite->initWithFile(file, true);
                }
            };
            if (kind == kJsonNodeSprite) {
                if (const std::string file = dataPath("fileNameData"); !file.empty()) {
                    load(file);
                }
            } else {
                // The cast relies on createJsonNodeByType making a KZButton for this kind; an
                // override has to keep to that.
                auto* button = static_cast<KZButton*>(sprite);
                if (const std::string file = dataPath("normalData"); !file.empty()) {
                    button->setNormalFileName(file.c_str());
                    // Only the normal picture is loaded now. For the pressed and disabled states
                    // the button just receives the file names.
                    load(file);
                }
                if (const std::string file = dataPath("pressedData"); !file.empty()) {
                    button->setSelectedFileName(file.c_str());
                    // A button with its own pressed picture shows the press that way, so the
                    // movement effect is turned off.
                    button->noClickMoveEffect();
                }
                if (const std::string file = dataPath("disabledData"); !file.empty()) {
                    button->setDisabledFileName(file.c_str());
                }
                const char* text = in_.getString(options, "text", nullptr);
                const char* font = in_.getString(options, "fontName", nullptr);
                // A title needs both a text and a font name; with only one of them the button gets
                // none.
                if (text != nullptr && font != nullptr) {
                    const std::string fontFile = in_.checkedPath(font, "font");
                    button->setTitle(text, fontFile, in_.getFloat(options, "fontSize", 20.0f),
                                     colour("textColorR", "textColorG", "textColorB"));
                }
            }
            sprite->setColor(colour("colorR", "colorG", "colorB"));
            sprite->setOpacity(in_.getByte(options, "opacity", 255));
            sprite->setFlippedX(in_.getBool(options, "flipX", false));
            sprite->setFlippedY(in_.getBool(options, "flipY", false));
            // Comes after the picture is loaded, so that the size from the file has the last word.
            if (!ignoreSize) {
                sprite->setContentSize(engine::Size(width, height));
            }
            break;
        }
        case kJsonNodeLayer: {
            node->setContentSize(engine::Size(width, height));
            if (auto* layer = dynamic_cast<KZLayer*>(node);
                layer != nullptr && in_.getBool(options, "clipAble", false)) {
                layer->setClipArea(engine::Rect(0.0f, 0.0f, width, height), false);
            }
            break;
        }
        case kJsonNodeScrollView:
        case kJsonNodeListView:
        case kJsonNodePageView: {
            // Only 1 means vertical. A missing direction or another number gives a horizontal
            // node.
            const bool horizontal = in_.getInt(options, "direction", 2) != 1;
            node = createJsonNodeByType(name, kind, nullptr, nullptr, horizontal);
            auto* scroll = dynamic_cast<KZScrollLayer*>(node);
            if (scroll == nullptr) {
                return nullptr;
            }
            scroll->setContentSize(engine::Size(width, height));
            if (in_.getBool(options, "editorClipAble", false)) {
                scroll->setClipArea(engine::Rect(), false);
            }
            scroll->setPaging(kind == kJsonNodePageView);
            break;
        }
        case kJsonNodeLabel: {
            auto* label = dynamic_cast<engine::Label*>(node);
            if (label == nullptr) {
                return nullptr;
            }
            const float areaWidth = in_.getFloat(options, "areaWidth", 0.0f);
            const float areaHeight = in_.getFloat(options, "areaHeight", 0.0f);
            // Both sides must be non-zero for a fixed text area. Fractions are cut off, so 120.7
            // by 40.2 becomes 120 by 40.
            if (areaWidth != 0.0f && areaHeight != 0.0f) {
                label->setDimensions(std::trunc(areaWidth), std::trunc(areaHeight));
            }
            const engine::Color3B c = colour("colorR", "colorG", "colorB");
            label->setTextColor(engine::Color4B(c.r, c.g, c.b, 255));
            label->setOpacity(in_.getByte(options, "opacity", 255));
            // Starting from the label's present settings changes only the size and, if the file
            // names a usable font, the font.
            engine::TTFConfig config = label->getTTFConfig();
            config.fontSize = std::trunc(in_.getFloat(options, "fontSize", 20.0f));
            const std::string font = in_.checkedPath(in_.getString(options, "fontName", nullptr), "font");
            if (!font.empty()) {
                config.fontFilePath = font;
            }
            // There are three outcomes: a font file that loads, one that fails and is reported,
            // and no font file at all, where the size goes to the system font.
            if (!config.fontFilePath.empty() && !label->setTTFConfig(config)) {
                in_.report("font \"%s\" cannot be loaded", config.fontFilePath.c_str());
            } else if (config.fontFilePath.empty()) {
                label->setSystemFontSize(config.fontSize);
            }
            // The number is cast to an enum, so it is first forced into 0 to 2: 5 becomes 2, and a
            // missing value becomes 1.
            auto hAlign = static_cast<engine::TextHAlignment>(std::clamp(in_.getInt(options, "hAlignment", 1), 0, 2));
            auto vAlign = static_cast<engine::TextVAlignment>(std::clamp(in_.getInt(options, "vAlignment", 1), 0, 2));
            label->setAlignment(hAlign, vAlign);
            if (options.has("text")) {
                const char* text = in_.getString(options, "text", "");
                label->setString(text != nullptr ? text : "");
            }
            break;
        }
        case kJsonNodeSkeleton: {
            // The skeleton's settings are a JSON text inside this string, so they are parsed as a
            // second document. It must outlive p and the skin and animation texts read from it,
            // which all stay within this case.
            const char* custom = in_.getString(options, "customProperty", nullptr);
            engine::JsonDocument property;
            if (custom == nullptr || !property.parse(custom) || !property.root().isObject()) {
                in_.report("skeleton \"%s\" has no readable \"customProperty\", dropped", name.c_str());
                return nullptr;
            }
            const JsonValue p = property.root();
            const std::string json = in_.checkedPath(in_.getString(p, "JsonFile", nullptr), "skeleton");
            const std::string atlas = in_.checkedPath(in_.getString(p, "AtlasFile", nullptr), "atlas");
            if (json.empty() || atlas.empty()) {
                in_.report("skeleton \"%s\" lacks its skeleton or atlas file, dropped", name.c_str());
                return nullptr;
            }
            node = createJsonNodeByType(name, kind, json.c_str(), atlas.c_str(), false);
            // A failed load has already been reported by createJsonNodeByType, so the record is
            // dropped without a second line.
            if (node == nullptr) {
                return nullptr;
            }
            const KZLayoutSkeletonHooks& hooks = skeletonHooks();
            // A replaced set of hooks may leave some empty, and calling an empty std::function
            // throws, hence the test before each call.
            if (const char* skin = in_.getString(p, "Skin", nullptr); skin != nullptr && hooks.setSkin) {
                hooks.setSkin(node, skin);
            }
            if (const char* animation = in_.getString(p, "Animation", nullptr);
                animation != nullptr && hooks.playAnimation) {
                hooks.playAnimation(node, animation, in_.getBool(p, "AniLoop", false));
            }
            break;
        }
        case kJsonNodeBMFont: {
            auto* label = dynamic_cast<engine::Label*>(node);
            if (label == nullptr) {
                return nullptr;
            }
            label->setColor(colour("colorR", "colorG", "colorB"));
            label->setOpacity(in_.getByte(options, "opacity", 255));
            if (const std::string font = dataPath("fileNameData"); !font.empty() && !label->setBMFontFilePath(font)) {
                in_.report("bitmap font \"%s\" cannot be loaded", font.c_str());
            }
            if (options.has("text")) {
                const char* text = in_.getString(options, "text", "");
                label->setString(text != nullptr ? text : "");
            }
            // Follows the font and the text, so that the size from the file is applied last.
            if (!ignoreSize) {
                label->setContentSize(engine::Size(width, height));
            }
            break;
        }
        default:
            break;
    }

    node->setLocalZOrder(in_.getInt(options, "ZOrder", 0));
    // This is the raw position from the file. The parent's loop in readJsonNode adds the anchor
    // offset later; the root gets none.
    node->setPosition(Vec2(in_.getFloat(options, "x", 0.0f), in_.getFloat(options, "y", 0.0f)));
    node->setScaleX(in_.getFloat(options, "scaleX", 1.0f));
    node->setScaleY(in_.getFloat(options, "scaleY", 1.0f));
    node->setAnchorPoint(
        Vec2(in_.getFloat(options, "anchorPointX", 0.5f), in_.getFloat(options, "anchorPointY", 0.5f)));
    node->setRotation(in_.getFloat(options, "rotation", 0.0f));
    node->setTag(in_.getInt(options, "tag", 0));
    node->setVisible(in_.getBool(options, "visible", true));
    // For a skeleton, width and height set the touch area instead of the content size.
    if (kind == kJsonNodeSkeleton && !ignoreSize && skeletonHooks().setTouchAbleSize) {
        skeletonHooks().setTouchAbleSize(node, width, height);
    }
    if (KZBase* base = KZBase::convertToKZBase(node)) {
        base->saveCurrentProperties();
    }
    // The root is left out of the table, so neither a look-up nor an animation can reach it by
    // name. Other nodes enter here, before their children are read, which gives the table its
    // order.
    if (node != this) {
        addSubNode(name, node);
        node->setName(name);
    }
    return node;
}

engine::Action* KZLayerJson1x::buildNodeAction(const JsonValue& frames, Node* node, float unitTime, bool loop,
                                               float& duration) {
    std::vector<engine::FiniteTimeAction*> groups;
    // The same offset that readJsonNode added to the node's position. The node must already be in
    // the tree, because without a parent the offset is zero.
    const Vec2 offset = anchorOffset(node->getParent());
    int previous = 0;
    for (const JsonValue frame : frames) {
        const int id = in_.getInt(frame, "frameid", 0);
        // Frame ids count from the start of the animation, so each step lasts the difference to
        // the frame before it. With a unit of 0.1 the ids 0, 5 and 15 give steps of 0, 0.5 and 1
        // seconds. The subtraction is done in double because the difference of two ints can
        // overflow.
        float seconds = static_cast<float>((static_cast<double>(id) - previous) * unitTime);
        // The negated test catches NaN as well as negative times.
        if (!(seconds >= 0.0f) || !std::isfinite(seconds)) {
            in_.report("frame %d comes before the frame before it (%d), taken as instant", id, previous);
            seconds = 0.0f;
        }
        previous = id;
        const Vec2 target(in_.getFloat(frame, "positionx", 0.0f) + offset.x,
                          in_.getFloat(frame, "positiony", 0.0f) + offset.y);
        // The four actions run side by side for the same time. A member missing from a frame does
        // not keep the node's present value but moves it to the default: rotation 0, scale 1,
        // opacity 255.
        engine::Spawn* group = engine::Spawn::create(
            {engine::MoveTo::create(seconds, target),
             engine::RotateTo::create(seconds, in_.getFloat(frame, "rotation", 0.0f)),
             engine::ScaleTo::create(seconds, in_.getFloat(frame, "scalex", 1.0f), in_.getFloat(frame, "scaley", 1.0f)),
             engine::FadeTo::create(seconds, in_.getByte(frame, "opacity", 255))});
        const engine::tween::EaseType easing = easingOf(in_.getInt(frame, "tweenType", 0));
        if (easing == engine::tween::EaseType::Linear) {
            groups.push_back(group);
        } else {
            groups.push_back(engine::EaseCurve::create(group, easing));
        }
    }
    if (groups.empty()) {
        // Without frames there is nothing to run; the caller skips the node, and its duration
        // stays 0.
        return nullptr;
    }
    // The last frame's id gives the whole length: id 15 with a unit of 0.1 is 1.5 seconds, the sum
    // of the steps when the ids rise.
    const float total = static_cast<float>(previous) * unitTime;
    duration = std::isfinite(total) ? total : 0.0f;
    engine::Sequence* sequence = engine::Sequence::create(groups);
    // Looping is built into the action here, which is why the play methods ignore their loop
    // argument.
    if (loop) {
        return engine::RepeatForever::create(sequence);
    }
    return sequence;
}

void KZLayerJson1x::readAnimation(const JsonValue& record) {
    const char* name = in_.getString(record, "name", nullptr);
    const JsonValue list = in_.getArray(record, "actionnodelist");
    if (name == nullptr || list.size() == 0) {
        return;
    }
    KZJsonAnimation animation;
    animation.loop = in_.getBool(record, "loop", false);
    float unitTime = in_.getFloat(record, "unittime", 0.1f);
    // Zero is accepted and makes each frame instant; negative values and NaN fall back to 0.1.
    if (!(unitTime >= 0.0f)) {
        in_.report("animation \"%s\" has a negative \"unittime\", 0.1 used", name);
        unitTime = 0.1f;
    }
    for (const JsonValue element : list) {
        const char* key = in_.getString(element, "name", nullptr);
        // If several nodes share the name, the first one in the table is animated.
        Node* node = key != nullptr ? getSubNode(key) : nullptr;
        if (node == nullptr) {
            if (key != nullptr) {
                in_.report("animation \"%s\" names the unknown node \"%s\", skipped", name, key);
            }
            continue;
        }
        float duration = 0.0f;
        engine::Action* action =
            buildNodeAction(in_.getArray(element, "actionframelist"), node, unitTime, animation.loop, duration);
        if (action == nullptr) {
            continue;
        }
        // Stopping and the playing test find a run by this tag. Animations that use the same tag
        // on one node therefore replace each other when played.
        action->setTag(in_.getInt(element, "ActionTag", 0));
        // Both lists grow together and only for nodes that have an action, so index i means the
        // same pair everywhere.
        animation.nodes.emplace_back(node);
        animation.actions.emplace_back(action);
        // The animation is as long as its longest node action.
        animation.duration = std::max(animation.duration, duration);
    }
    // A later record with the same name replaces the earlier one.
    animations_[name] = std::move(animation);
}

// -- playing --------------------------------------------------------------------------------------------------

KZActionTimeline* KZLayerJson1x::playAnimation(const char* name, bool stopAll, bool, Node*, const TimelineCallback&) {
    if (name == nullptr) {
        return nullptr;
    }
    const auto it = animations_.find(name);
    if (it == animations_.end()) {
        return nullptr;
    }
    const KZJsonAnimation& animation = it->second;
    for (size_t i = 0; i < animation.nodes.size(); ++i) {
        Node* node = animation.nodes[i].get();
        // The node may have left the layout since the file was read; the rest of the animation
        // still plays.
        if (node == nullptr) {
            continue;
        }
        engine::Action* action = animation.actions[i].get();
        // With stopAll the node loses all its running actions, including those that other code
        // started. Otherwise only the run with the same tag ends.
        if (stopAll) {
            node->stopAllActions();
        } else {
            node->stopAllActionsByTag(action->getTag());
        }
        // Each play runs a fresh copy, so a node's earlier run can never share its state.
        engine::Action* run = action->clone();
        // The copy gets its tag explicitly, because stopAnimation and isAnimationPlaying have no
        // other way to find it.
        run->setTag(action->getTag());
        node->runAction(run);
    }
    return nullptr;
}

KZActionTimeline* KZLayerJson1x::playAllAnimation(bool stopAll, bool, Node*, const TimelineCallback&) {
    for (const auto& entry : animations_) {
        // The true passed for looping has no effect; each animation follows the loop flag of its
        // own record.
        playAnimation(entry.first.c_str(), stopAll, true, nullptr, nullptr);
    }
    return nullptr;
}

void KZLayerJson1x::stopAnimation(const char* name) {
    // A null name is turned into end() before a string is made from it, so one test covers both
    // null and unknown names.
    const auto it = name != nullptr ? animations_.find(name) : animations_.end();
    if (it == animations_.end()) {
        return;
    }
    for (size_t i = 0; i < it->second.nodes.size(); ++i) {
        if (Node* node = it->second.nodes[i].get()) {
            node->stopAllActionsByTag(it->second.actions[i]->getTag());
        }
    }
}

// Ends only the runs of this layout's animations, by tag; other actions on the nodes go on.
void KZLayerJson1x::stopAllAnimation() {
    for (const auto& entry : animations_) {
        stopAnimation(entry.first.c_str());
    }
}

bool KZLayerJson1x::isAnimationLoop(const char* name) {
    const auto it = name != nullptr ? animations_.find(name) : animations_.end();
    return it != animations_.end() && it->second.loop;
}

bool KZLayerJson1x::isAnimationPlaying(const char* name) {
    const auto it = name != nullptr ? animations_.find(name) : animations_.end();
    if (it == animations_.end()) {
        return false;
    }
    for (size_t i = 0; i < it->second.nodes.size(); ++i) {
        Node* node = it->second.nodes[i].get();
        // One node with a running action is enough. The test goes by tag alone, so another
        // animation with the same tag on that node counts too.
        if (node != nullptr && node->getActionByTag(it->second.actions[i]->getTag()) != nullptr) {
            return true;
        }
    }
    return false;
}

// For a looping animation this is the length of one pass; an unknown or null name gives 0.
float KZLayerJson1x::getAnimationDuration(const char* name) {
    const auto it = name != nullptr ? animations_.find(name) : animations_.end();
    return it != animations_.end() ? it->second.duration : 0.0f;
}

}  // namespace framework
