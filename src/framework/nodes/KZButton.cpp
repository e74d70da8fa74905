/*
 * Adds a title, a click sound and scale animations to an image view by overriding its touch
 * events. Each animation carries a tag, so a method can detect or stop one before it starts
 * another, and scale factors multiply the saved scale, not the current one. Click type 1 bounces
 * on a click; type 2 squashes on press and bounces back on release. Both return to the idle
 * animation through a callback at the end of their sequence. The overrides pass the event on to
 * the base class, except for a click that arrives while the type 1 bounce still runs.
 */
#include "framework/nodes/KZButton.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "framework/utils/KZUtils.h"

namespace framework {

using engine::FiniteTimeAction;
using engine::ScaleTo;
using engine::Sequence;

std::function<void(const std::string&)> KZButton::s_playEffect = [](const std::string& name) {
    KZUtils::playEffect(name);
};
// The constructor copies these defaults, so a change reaches only the buttons created after it.
int KZButton::s_defaultClickAniType = 0;
int KZButton::s_defaultNormalAniType = 0;
std::string KZButton::s_defaultClickSoundName;

KZButton* KZButton::create() {
    auto* b = new KZButton();
    if (!b->init()) {
        delete b;
        return nullptr;
    }
    b->autorelease();
    return b;
}

KZButton* KZButton::create(const std::string& file) {
    auto* b = new KZButton();
    if (!b->initWithFile(file, true)) {
        delete b;
        return nullptr;
    }
    b->autorelease();
    return b;
}

KZButton::KZButton()
    : clickSoundName_(s_defaultClickSoundName),
      clickAniType_(s_defaultClickAniType),
      normalAniType_(s_defaultNormalAniType) {
    keepContentSize(true);
}

// Centres the label on the content size as it is at this call: a 200 by 80 button puts it at (100,
// 40). The middle anchor makes that point the centre of the text.
void KZButton::placeTitle(engine::Label* label) {
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    getProtectedNode()->addChild(label, 1);
    title_ = label;
}

// Creates a hidden label on first use, then replaces its text. Null counts as empty, and empty
// text hides the label instead of removing it, so the other setters still have a label to work on.
void KZButton::setTitle(const char* text) {
    if (title_ == nullptr) {
        engine::Label* label = engine::Label::create();
        label->setVisible(false);
        placeTitle(label);
    }
    const std::string s = text != nullptr ? text : "";
    title_->setString(s);
    title_->setVisible(!s.empty());
}

// Works only while there is no title: once a label exists, even the hidden one made for an empty
// text, all four arguments are ignored. If the label cannot be created, the button stays without a
// title.
void KZButton::setTitle(const char* text, const std::string& fontFile, float size, const engine::Color3B& color) {
    if (title_ != nullptr) {
        return;
    }
    engine::Label* label = engine::Label::createWithTTF(text != nullptr ? text : "", fontFile, size);
    if (label == nullptr) {
        return;
    }
    label->setTextColor(engine::Color4B(color.r, color.g, color.b, 255));
    placeTitle(label);
}

void KZButton::setTitleSystemFont(const char* text, const std::string& fontName, float size,
                                  const engine::Color3B& color) {
    if (title_ != nullptr) {
        return;
    }
    engine::Label* label = engine::Label::createWithSystemFont(text != nullptr ? text : "", fontName, size);
    if (label == nullptr) {
        return;
    }
    label->setTextColor(engine::Color4B(color.r, color.g, color.b, 255));
    placeTitle(label);
}

void KZButton::setTitleFont(const std::string& fontFile) {
    if (title_ == nullptr) {
        // Gives the font a label to live on; it stays hidden until a text is set.
        setTitle("");
    }
    // Reads the whole config back and changes one field, so the size and the other settings
    // survive.
    engine::TTFConfig config = title_->getTTFConfig();
    config.fontFilePath = fontFile;
    title_->setTTFConfig(config);
}

void KZButton::setTitleColor(const engine::Color3B& color) {
    if (title_ == nullptr) {
        setTitle("");
    }
    title_->setColor(color);
}

void KZButton::setTitleFontSize(float size) {
    if (title_ == nullptr) {
        setTitle("");
    }
    engine::TTFConfig config = title_->getTTFConfig();
    // A title with a font file gets whole sizes, cut toward zero (24.9 becomes 24); one without
    // takes the size as given.
    if (!config.fontFilePath.empty()) {
        config.fontSize = static_cast<float>(static_cast<int>(size));
        title_->setTTFConfig(config);
    } else {
        title_->setSystemFontSize(size);
    }
}

void KZButton::setClickAniType(int type) {
    clickAniType_ = type;
    // Type 2 follows the finger through doEventWillMoveTo, which returns false so that the button
    // stays put. A button that is not running yet gets the flag in onEnterTransitionDidFinish.
    if (type == 2 && isRunning()) {
        setMoveAble(true);
    }
}

void KZButton::setNormalAniType(int type) {
    normalAniType_ = type;
    if (isRunning()) {
        playNormalAni();
    }
}

namespace {
// Turns {seconds, factor} pairs into one sequence. ScaleTo takes absolute targets, so each factor
// is multiplied by s: with s = 0.5 the pair {0.1, 1.2} scales to 0.6 in a tenth of a second. A
// last factor of 1 brings the node back to its saved scale.
Sequence* scaleSteps(std::initializer_list<std::pair<float, float>> steps, float s) {
    std::vector<FiniteTimeAction*> actions;
    for (const auto& [duration, factor] : steps) {
        actions.push_back(ScaleTo::create(duration, factor * s));
    }
    return Sequence::create(actions);
}
}  // namespace

void KZButton::playNormalAni() {
    // Stopped first, so that two idle loops never scale the button at once. A type without a case
    // below ends here with no new animation.
    stopActionByTag(kTagNormalAni);
    const float s = getSavedScale();
    engine::Action* action = nullptr;
    switch (normalAniType_) {
        // After five seconds of rest come 0.6 seconds of shrinking bounces that end at factor 1,
        // so the loop repeats without a jump.
        case 1:
            action = engine::RepeatForever::create(Sequence::create(
                {engine::DelayTime::create(5.0f),
                 scaleSteps({{0.1f, 1.2f}, {0.1f, 1.0f}, {0.1f, 1.15f}, {0.1f, 1.0f}, {0.1f, 1.1f}, {0.1f, 1.0f}},
                            s)}));
            break;
        case 2:
            action = engine::RepeatForever::create(scaleSteps({{1.0f, 0.8f}, {1.0f, 1.0f}}, s));
            break;
        case 3:
            action = engine::RepeatForever::create(
                Sequence::create({ScaleTo::create(1.0f, 0.95f * s, s), ScaleTo::create(1.0f, s, 0.95f * s)}));
            break;
        default:
            return;
    }
    action->setTag(kTagNormalAni);
    runAction(action);
}

bool KZButton::playClickAniScale() {
    // The tagged action doubles as the busy flag, so no member has to be reset when its 0.6
    // seconds are over.
    if (getActionByTag(kTagClickBounce) != nullptr) {
        return false;
    }
    // The idle loop would scale the button against the bounce; the callback at the end of the
    // sequence starts it again.
    stopActionByTag(kTagNormalAni);
    stopActionByTag(kTagJump);
    const float s = getSavedScale();
    engine::Action* action = Sequence::create(
        {scaleSteps({{0.1f, 1.2f}, {0.1f, 1.0f}, {0.1f, 1.15f}, {0.1f, 1.0f}, {0.1f, 1.1f}, {0.1f, 1.0f}}, s),
         engine::CallFunc::create([this] { playNormalAni(); })});
    action->setTag(kTagClickBounce);
    runAction(action);
    return true;
}

void KZButton::playJumpAni() {
    stopActionByTag(kTagNormalAni);
    // The four moves add up to zero (5 - 5 - 5 + 5), so the endless loop does not drift. Three
    // hops of 1.2 seconds and the pause make a cycle of 6.6 seconds.
    auto* hop = Sequence::create({engine::MoveBy::create(0.3f, {0, 5}), engine::MoveBy::create(0.3f, {0, -5}),
                                  engine::MoveBy::create(0.3f, {0, -5}), engine::MoveBy::create(0.3f, {0, 5})});
    engine::Action* action = engine::RepeatForever::create(
        Sequence::create({engine::Repeat::create(hop, 3), engine::DelayTime::create(3.0f)}));
    action->setTag(kTagJump);
    runAction(action);
}

void KZButton::doEventClick(engine::Node* node, KZTouchEvent& event) {
    // The condition also starts the bounce. A refusal returns before the sound and the base class,
    // so a quick second click has no effect.
    if (clickAniType_ == 1 && !playClickAniScale()) {
        return;
    }
    if (!clickSoundName_.empty() && s_playEffect) {
        s_playEffect(clickSoundName_);
    }
    KZSpriteImageView::doEventClick(node, event);
}

void KZButton::squash() {
    // Tells the move and end handlers that there is a squash to undo.
    pressedIn_ = true;
    stopActionByTag(kTagReleaseBounce);
    const float s = getSavedScale();
    engine::Action* action = ScaleTo::create(0.1f, 1.1f * s, 0.8f * s);
    action->setTag(kTagPressSquash);
    runAction(action);
}

bool KZButton::doEventTouchAble(engine::Node* node, KZTouchEvent& event) {
    if (clickAniType_ == 2) {
        stopActionByTag(kTagNormalAni);
        squash();
    }
    return KZSpriteImageView::doEventTouchAble(node, event);
}

bool KZButton::doEventWillMoveTo(engine::Node* node, KZTouchEvent& event) {
    if (clickAniType_ != 2) {
        return KZSpriteImageView::doEventWillMoveTo(node, event);
    }
    const bool inside = event.touch != nullptr && containsTouchLocation(event.touch);
    // Comparing the finger's place with pressedIn_ starts an animation only when the finger
    // crosses the edge, not on each move. An event without a touch counts as outside.
    if (inside && !pressedIn_) {
        squash();
    } else if (!inside && pressedIn_) {
        pressedIn_ = false;
        stopActionByTag(kTagReleaseBounce);
        // Ends at the saved scale but does not restart the idle animation, unlike the release in
        // doEventTouchEnded, as the touch is still going on.
        engine::Action* action = scaleSteps(
            {{0.1f, 1.2f}, {0.1f, 1.0f}, {0.1f, 1.12f}, {0.1f, 1.0f}, {0.1f, 1.05f}, {0.1f, 1.0f}}, getSavedScale());
        action->setTag(kTagReleaseBounce);
        runAction(action);
    }
    KZSpriteImageView::doEventWillMoveTo(node, event);
    return false;  // a pressing button never moves
}

void KZButton::doEventTouchEnded(engine::Node* node, KZTouchEvent& event) {
    // A finger that slid off has already cleared pressedIn_ and had its bounce, so none is played
    // here.
    if (clickAniType_ == 2 && pressedIn_) {
        pressedIn_ = false;
        stopActionByTag(kTagReleaseBounce);
        const float s = getSavedScale();
        engine::Action* action = Sequence::create({ScaleTo::create(0.07f, 1.2f * s), ScaleTo::create(0.1f, s),
                                                   ScaleTo::create(0.08f, 1.1f * s), ScaleTo::create(0.1f, s),
                                                   ScaleTo::create(0.09f, 1.05f * s), ScaleTo::create(0.1f, s),
                                                   engine::CallFunc::create([this] { playNormalAni(); })});
        action->setTag(kTagReleaseBounce);
        runAction(action);
    }
    KZSpriteImageView::doEventTouchEnded(node, event);
}

void KZButton::onEnterTransitionDidFinish() {
    KZSpriteImageView::onEnterTransitionDidFinish();
    // Must come before playNormalAni, which builds its targets from the saved scale.
    saveCurrentScale();
    playNormalAni();
    if (clickAniType_ == 2) {
        setMoveAble(true);
    }
}

}  // namespace framework
