#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Colors.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/director/EventListener.h"
#include "engine/director/Touch.h"
#include "engine/scene/Node.h"
#include "framework/actions/KZActionTarget.h"
#include "framework/touch/KZTouchEvent.h"

namespace framework {

/// The touch model every interactive framework node carries (mixed into a node kind: KZSprite, KZLayer, ...).
/// Turns the engine's touch listeners into press effects, click and double click, dragging with axis locks and a
/// bounding rectangle, a veto before every move, two-finger zoom and rotation, and ending a touch from code. Also
/// holds user data, saved-property slots, fade and move helpers, following another node and cloning. Main thread.
///
/// A tap stays a click while the finger stays within 15 points of where it landed (on both axes); a second finger
/// cancels the click for the rest of the touch.
class KZBase : public KZActionTarget {
public:
    using TouchAbleCallback = std::function<bool(engine::Node*, KZTouchEvent&)>;
    using TouchCallback = std::function<void(engine::Node*, KZTouchEvent&)>;
    using SelectedCallback = std::function<void(engine::Node*, bool)>;

    /// Custom event broadcast when a full-screen interruption starts; a node tracking a touch ends it.
    static constexpr const char* kInterruptionEvent = "qmInterstitialStartedNotif";
    /// The id of the touch some node is tracking, or -1.
    static int globalMovingTouchId;

    /// Milliseconds for touch timing (durations, double clicks): KZUtils::millisecond() unless a test installs
    /// another source; an empty function puts the default back.
    static void setClock(std::function<std::int64_t()> clock);
    static std::int64_t now();

    explicit KZBase(engine::Node* owner);
    virtual ~KZBase();
    KZBase(const KZBase&) = delete;
    KZBase& operator=(const KZBase&) = delete;

    // -- identity ------------------------------------------------------------------------------------------
    engine::Node* nodeInstance() const { return node_; }
    /// The node's KZBase, or null (null in, null out).
    static KZBase* convertToKZBase(engine::Node* node);
    /// 1 KZSprite, 2 KZLayer, 3 skeleton node, 4 3D sprite, 0 anything else or null.
    static int nodeKZInstanceType(engine::Node* node);
    int getKZInstanceType() const { return nodeKZInstanceType(node_); }

    // -- hooks (subclasses add behaviour) ------------------------------------------------------------------
    virtual bool doEventTouchAble(engine::Node* node, KZTouchEvent& event);
    virtual void doEventClick(engine::Node* node, KZTouchEvent& event);
    virtual void doEventDblClick(engine::Node* node, KZTouchEvent& event);
    virtual bool doEventWillMoveTo(engine::Node* node, KZTouchEvent& event);
    virtual void doEventMoving(engine::Node* node, KZTouchEvent& event);
    virtual void doEventMoveEnded(engine::Node* node, KZTouchEvent& event);
    virtual void doEventSelected(engine::Node* node, bool selected);
    virtual void doEventTouchEnded(engine::Node* node, KZTouchEvent& event);
    virtual void doEventTouchCancelled(engine::Node* node, KZTouchEvent& event);
    /// Called by the owning node when it enters / leaves the stage, before its own entering / leaving.
    virtual void doOnEnter();
    virtual void doOnExit();

    // -- settings ------------------------------------------------------------------------------------------
    void setClickAble(bool clickAble);
    bool isClickAble() const { return clickAble_; }
    void setMoveAble(bool moveAble);
    bool isMoveAble() const { return moveAble_; }
    /// Two fingers scale the node; `pinchAtCentre` moves the anchor to the pinch centre when the second lands.
    void setZoomAble(bool zoomAble, bool pinchAtCentre = false);
    bool isZoomAble() const { return zoomAble_; }
    void setRotateAble(bool rotateAble, bool pinchAtCentre = false);
    bool isRotateAble() const { return rotateAble_; }
    void setRelativeMove(bool relative) { relativeMove_ = relative; }
    bool isRelativeMove() const { return relativeMove_; }

    virtual long long getDoubleClickSpeed() const { return doubleClickSpeed_; }
    virtual void setDoubleClickSpeed(long long ms) { doubleClickSpeed_ = ms; }
    virtual bool getClickEffect() const { return clickEffect_; }
    virtual void setClickEffect(bool on) { clickEffect_ = on; }
    virtual bool getHorizontalMove() const { return horizontalMove_; }
    virtual void setHorizontalMove(bool on) { horizontalMove_ = on; }
    virtual bool getVerticalMove() const { return verticalMove_; }
    virtual void setVerticalMove(bool on) { verticalMove_ = on; }
    virtual bool getMoveEffect() const { return moveEffect_; }
    virtual void setMoveEffect(bool on) { moveEffect_ = on; }
    /// Bounds of the drag target in parent space; zero width and height means none.
    virtual engine::Rect getMoveAbleRect() const { return moveAbleRect_; }
    virtual void setMoveAbleRect(const engine::Rect& rect) { moveAbleRect_ = rect; }
    virtual float getZoomMinScale() const { return zoomMin_; }
    virtual void setZoomMinScale(float s) { zoomMin_ = s; }
    virtual float getZoomMaxScale() const { return zoomMax_; }
    virtual void setZoomMaxScale(float s) { zoomMax_ = s; }
    virtual bool getEffectOpacityEnabled() const { return effectOpacityEnabled_; }
    virtual void setEffectOpacityEnabled(bool on) { effectOpacityEnabled_ = on; }
    virtual unsigned char getEffectOpacity() const { return effectOpacity_; }
    virtual void setEffectOpacity(unsigned char o) { effectOpacity_ = o; }
    virtual bool getEffectColorEnabled() const { return effectColorEnabled_; }
    virtual void setEffectColorEnabled(bool on) { effectColorEnabled_ = on; }
    virtual engine::Color3B getEffectColor() const { return effectColor_; }
    virtual void setEffectColor(const engine::Color3B& c) { effectColor_ = c; }
    virtual bool getTouchOneNodeOnce() const { return touchOneNodeOnce_; }
    virtual void setTouchOneNodeOnce(bool on) { touchOneNodeOnce_ = on; }
    virtual int getAnimationActionTag() const { return animationActionTag_; }
    virtual void setAnimationActionTag(int tag) { animationActionTag_ = tag; }

    /// 0 = scene-graph priority, else a fixed listener priority. Ignored once a scene-graph listener exists.
    void setTouchPriority(int priority);
    int getTouchPriority() const { return touchPriority_; }
    void setTouchSwallowsTouches(bool swallow);
    bool isTouchSwallowsTouches() const { return swallow_; }
    void setInvisibleTouchAble(bool on) { invisibleTouchAble_ = on; }
    bool isInvisibleTouchAble() const { return invisibleTouchAble_; }
    /// With `recursive`, every KZBase descendant gets the same value.
    void setAutoRegisterTouchEventListener(bool enable, bool recursive);
    bool isAutoRegisterTouchEventListener() const { return autoRegister_; }

    /// Hit rectangle instead of the content rectangle: in node space (`inNode`) or in screen space.
    void setCustomizeTouchRect(const engine::Rect& rect, bool inNode);
    const engine::Rect& getCustomizeTouchRect() const { return customTouchRect_; }
    bool hasCustomizeTouchRect() const { return hasCustomTouchRect_; }
    bool isCustomizeTouchRectInNode() const { return customTouchRectInNode_; }
    void cancelCustomizeTouchRect() { hasCustomTouchRect_ = false; }

    /// Texture variant shown while pressed or selected; the suffix "|" means the whole file `fileName`.
    void setSelectedSpriteSuffix(const char* suffix, const char* fileName, bool flag);
    void setSelectedFileName(const char* fileName) { setSelectedSpriteSuffix("|", fileName, false); }
    bool hasSelectedLook() const { return !selectedSpriteSuffix_.empty(); }
    const std::string& getSelectedSpriteSuffix() const { return selectedSpriteSuffix_; }
    const std::string& getSelectedSpriteFileName() const { return selectedSpriteFileName_; }
    void setDisabledSpriteSuffix(const char* suffix, const char* fileName);
    void setDisabledFileName(const char* fileName) { setDisabledSpriteSuffix("|", fileName); }
    const std::string& getDisabledSpriteSuffix() const { return disabledSpriteSuffix_; }
    const std::string& getDisabledSpriteFileName() const { return disabledSpriteFileName_; }
    void setNormalFileName(const char* fileName) { normalFileName_ = fileName != nullptr ? fileName : ""; }
    const std::string& getNormalFileName() const { return normalFileName_; }

    void setUserTag(float tag) override { userTag_ = tag; }
    float getUserTag() const { return userTag_; }
    void setUserString(const std::string& text) { userString_ = text; }
    const std::string& getUserString() const { return userString_; }
    /// Held (retained) until replaced or the node goes.
    void setUserRef(engine::Ref* ref) { userRef_ = ref; }
    engine::Ref* getUserRef() const { return userRef_.get(); }

    // -- callbacks -----------------------------------------------------------------------------------------
    void setOnTouchAble(TouchAbleCallback cb) { onTouchAble_ = std::move(cb); }
    /// Also sets click-able to (click or double-click callback set).
    void setOnClick(TouchCallback cb);
    void setOnDoubleClick(TouchCallback cb);
    /// Also sets move-able to (any of will-move, moving, move-ended set).
    void setOnWillMoveTo(TouchAbleCallback cb);
    void setOnMoving(TouchCallback cb);
    void setOnMoveEnded(TouchCallback cb);
    void setOnSelected(SelectedCallback cb) { onSelected_ = std::move(cb); }
    void setOnTouchEnded(TouchCallback cb) { onTouchEnded_ = std::move(cb); }
    void setOnTouchCancelled(TouchCallback cb) { onTouchCancelled_ = std::move(cb); }

    // -- listeners -----------------------------------------------------------------------------------------
    virtual void autoAddTouchEventListener();
    virtual void addTouchEventListener(bool singleTouch, bool multiTouch);
    virtual void removeTouchEventListener();
    bool hasTouchEventListener() const { return single_ != nullptr || multi_ != nullptr; }

    // -- touch handling (bound to the listeners) -----------------------------------------------------------
    virtual bool containsTouchLocation(engine::Touch* touch);
    virtual bool touchBegan(engine::Touch* touch);
    virtual void touchMoved(engine::Touch* touch);
    virtual void touchEnded(engine::Touch* touch);
    virtual void touchCancelled(engine::Touch* touch);
    virtual void touchesBegan(const std::vector<engine::Touch*>& touches);
    virtual void touchesMoved(const std::vector<engine::Touch*>& touches);
    virtual void touchesEnded(const std::vector<engine::Touch*>& touches);
    virtual void touchesCancelled(const std::vector<engine::Touch*>& touches);

    /// Ends the touch as if the finger lifted, on the next scheduler tick; the engine's further events for it are
    /// ignored.
    void endThisTouch(engine::Touch* touch);
    /// Forgets the touch at once; no callback fires.
    void cancelThisTouch(engine::Touch* touch);
    bool isClick() const { return isClick_; }
    void setIsClick(bool click) { isClick_ = click; }
    bool isTouching() const { return touching_; }
    bool isPinching() const { return pinching_; }

    // -- node kinds supply these ---------------------------------------------------------------------------
    virtual void loadSpriteTexture(bool async) = 0;
    virtual void unloadSpriteTexture() = 0;
    virtual engine::Size getContentScaleSize() = 0;
    virtual engine::Rect getContentRectInWorld() = 0;
    virtual engine::Rect getContentRectInNode() = 0;
    virtual KZBase* clone(bool copyTouchSettings, bool clonePlainChildren) = 0;
    virtual void loadSpriteTextureAddSuffix(const char* suffix, const char* extra, bool async) = 0;
    virtual void loadSpriteTextureRemoveSuffix(const char* suffix, bool async) = 0;

    // -- selection and effects -----------------------------------------------------------------------------
    void setIsSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setEffect(bool on);
    void noClickMoveEffect();
    void defaultClickMoveEffect();
    virtual void setOpacityAndChildren(uint8_t opacity);
    virtual void setColorAndChildren(const engine::Color3B& color);
    void setEnabled(bool enabled, bool recursive = false) override;
    virtual bool isEnabled() const { return enabled_; }
    virtual void setGrayEnabled(bool enabled, bool recursive = false);
    virtual bool isGrayEnabled() const { return gray_; }

    // -- saved properties ----------------------------------------------------------------------------------
    void saveCurrentPosition();
    void restoreSavedPosition(float duration);
    void restoreSavedPosition(float duration, bool enabledDuring, bool enabledAfter, bool recursive, float delay,
                              std::function<void()> callback);
    void saveCurrentScale();
    void restoreSavedScale(float duration);
    void saveCurrentRotation();
    void restoreSavedRotation(float duration);
    void saveCurrentZOrder();
    void restoreSavedZOrder();
    void saveCurrentGlobalZOrder();
    void restoreSavedGlobalZOrder();
    void saveCurrentVisible();
    void restoreSavedVisible();
    void saveCurrentOpacity();
    void restoreSavedOpacity(float duration);
    void saveCurrentEnabled(bool recursive);
    void restoreSavedEnabled(bool recursive);
    /// Position, rotation, scale, z order, global z order, visible, enabled (not recursive), opacity.
    void saveCurrentProperties();

    void setSavedPosition(const engine::Vec2& p) { savedPosition_ = p; }
    const engine::Vec2& getSavedPosition() const { return savedPosition_; }
    void setSavedScaleX(float s) { savedScaleX_ = s; }
    void setSavedScaleY(float s) { savedScaleY_ = s; }
    float getSavedScale() const { return savedScaleX_; }
    float getSavedScaleX() const { return savedScaleX_; }
    float getSavedScaleY() const { return savedScaleY_; }
    void setSavedRotation(float r) { savedRotation_ = r; }
    float getSavedRotation() const { return savedRotation_; }
    void setSavedZOrder(int z) { savedZOrder_ = z; }
    int getSavedZOrder() const { return savedZOrder_; }
    void setSavedGlobalZOrder(int z) { savedGlobalZOrder_ = z; }
    int getSavedGlobalZOrder() const { return savedGlobalZOrder_; }
    void setSavedVisible(bool v) { savedVisible_ = v; }
    bool getSavedVisible() const { return savedVisible_; }
    void setSavedOpacity(uint8_t o) { savedOpacity_ = o; }
    uint8_t getSavedOpacity() const { return savedOpacity_; }
    bool getSavedEnabled() const { return savedEnabled_; }
    /// Its own slot and, with `recursive`, the slot of each direct KZBase child (one level).
    void setSavedEnabled(bool value, bool recursive);

    // -- action helpers (seconds) --------------------------------------------------------------------------
    void runActionMoveTo(float duration, const engine::Vec2& position, float delay = 0.0f);
    void runActionMoveIn(float duration, const engine::Vec2& offset, float delay = 0.0f);
    void runActionMoveOut(float duration, const engine::Vec2& offset, float delay = 0.0f);
    void runActionDelayRemoveSelf(float delay);
    void runActionDelay(float delay, std::function<void()> callback);
    void runActionRepeat(float delay, unsigned times, std::function<void()> callback);
    void runActionRepeatForever(float delay, std::function<void()> callback);
    void runActionFadeIn(float duration, float delay = 0.0f, bool show = true, int depth = 99, bool stopActions = true);
    void runActionFadeInCurrentOpacity(float duration, float delay = 0.0f, bool show = true, int depth = 99,
                                       bool stopActions = true);
    void runActionFadeInSavedOpacity(float duration, float delay = 0.0f, bool show = true, int depth = 99,
                                     bool stopActions = true);
    /// opacity -1 fades in to the current opacity, -2 to the saved one.
    void runActionFadeTo(float duration, int opacity, float delay = 0.0f, bool show = true, int depth = 99,
                         bool stopActions = true);
    void runActionFadeOut(float duration, float delay = 0.0f, bool hide = true, int depth = 99,
                          bool stopActions = true);

    // -- geometry helpers ----------------------------------------------------------------------------------
    void setPositionWorld(const engine::Vec2& world);
    void setPositionFromNode(engine::Node* other);
    engine::Vec2 getPositionWorld() const;
    engine::Vec2 getPositionInNode(engine::Node* node) const;
    engine::Vec2 getPositionFromNode(engine::Node* other) const;
    engine::Vec2 getScaleFromNode(engine::Node* other) const;
    engine::Vec2 getScaleInNode(engine::Node* node) const;
    float getRotationFromNode(engine::Node* other) const;
    engine::Vec2 getRotationFromNodeXY(engine::Node* other) const;
    float getRotationInNode(engine::Node* node) const;
    engine::Vec2 getRotationInNodeXY(engine::Node* node) const;

    // -- following and cloning -----------------------------------------------------------------------------
    /// Follows `node` every frame (null stops); the followed node is not retained.
    void followNode(engine::Node* node, const engine::Vec2& offset = {}, bool followScale = false,
                    bool followRotation = false);
    engine::Node* getFollowingNode() const { return followed_; }
    static constexpr int kOwnZOrder = -99999;
    /// A clone placed where this node appears in `target` and added to it (z order kOwnZOrder: this node's own).
    KZBase* cloneToNode(engine::Node* target, int zOrder, bool copyTouchSettings, bool clonePlainChildren);
    static void cloneSubNodes(engine::Node* source, engine::Node* target, bool copyTouchSettings,
                              bool clonePlainChildren);
    static void copyProperties(KZBase* source, KZBase* target, bool copyTouchSettings);

protected:
    /// Resets the touch state without effects or callbacks.
    void resetTouchState();

private:
    KZTouchEvent makeEvent(engine::Touch* touch, const engine::Vec2& world);
    engine::Vec2 toParent(const engine::Vec2& world) const;
    /// The touch's location, or the last known one when the platform handed over a non-finite point.
    engine::Vec2 locationOf(engine::Touch* touch) const;
    bool wantsPressEffect() const;
    void followStep();
    void fadeNodeTo(engine::Node* node, float duration, int opacity, float delay, bool show, bool stopActions,
                    bool plainChild);
    void fadeNodeOut(engine::Node* node, float duration, float delay, bool hide, bool stopActions);

    engine::Node* node_;

    bool clickAble_ = false, moveAble_ = false, zoomAble_ = false, rotateAble_ = false, pinchAtCentre_ = false;
    bool horizontalMove_ = true, verticalMove_ = true, relativeMove_ = true;
    engine::Rect moveAbleRect_;
    bool clickEffect_ = true, moveEffect_ = true;
    bool effectOpacityEnabled_ = true, effectColorEnabled_ = true;
    unsigned char effectOpacity_ = 200;
    engine::Color3B effectColor_{166, 166, 166};
    long long doubleClickSpeed_ = 250;
    int touchPriority_ = 0;
    bool swallow_ = true;
    float zoomMin_ = 0.5f, zoomMax_ = 2.0f;
    bool enabled_ = true, invisibleTouchAble_ = false, touchOneNodeOnce_ = true, autoRegister_ = true;
    bool hasCustomTouchRect_ = false, customTouchRectInNode_ = false;
    engine::Rect customTouchRect_;
    std::string selectedSpriteSuffix_, selectedSpriteFileName_;
    bool selectedSpriteFlag_ = false;
    std::string disabledSpriteSuffix_, disabledSpriteFileName_, normalFileName_;
    float userTag_ = -1.0f;
    std::string userString_;
    engine::RefPtr<engine::Ref> userRef_;
    int animationActionTag_ = 0;
    bool gray_ = false, selected_ = false;

    engine::Vec2 savedPosition_;
    float savedScaleX_ = 1.0f, savedScaleY_ = 1.0f, savedRotation_ = 0.0f;
    int savedZOrder_ = 0, savedGlobalZOrder_ = 0;
    bool savedEnabled_ = true, savedVisible_ = true;
    uint8_t savedOpacity_ = 255;

    bool touching_ = false, isClick_ = false, endedByCode_ = false, pinching_ = false, multiTouched_ = false;
    int touchId_ = -1, firstTouchId_ = -1, secondTouchId_ = -1;
    engine::Vec2 startNodePosition_, startParentPoint_, lastParentPoint_, startWorldPoint_, lastWorldPoint_,
        turnAnchor_, maxAbsWorldOffset_;
    bool lastStepRight_ = false, lastStepUp_ = false, firstMove_ = true;
    std::int64_t startTime_ = 0, lastClickTime_ = 0;
    double lastPinchDistance_ = 0.0, lastPinchAngle_ = 0.0;

    engine::Node* followed_ = nullptr;
    engine::WeakPtr<engine::Node> followedWeak_;
    engine::Vec2 followOffset_;
    bool followScale_ = false, followRotation_ = false;

    engine::RefPtr<engine::EventListenerTouchOneByOne> single_;
    engine::RefPtr<engine::EventListenerTouchAllAtOnce> multi_;
    engine::RefPtr<engine::EventListenerCustom> interruption_;

    TouchAbleCallback onTouchAble_, onWillMoveTo_;
    TouchCallback onClick_, onDoubleClick_, onMoving_, onMoveEnded_, onTouchEnded_, onTouchCancelled_;
    SelectedCallback onSelected_;
};

}  // namespace framework
