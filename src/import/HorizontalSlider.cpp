/*
 * Builds a slider from sprites and keeps its current position in the fill's percentage, from which
 * getSliderValue computes the value on demand. A drag on the thumb is first limited to the bar,
 * then goes through placeThumb, which updates the fill and reports the change. setSliderValue
 * moves thumb and fill directly and reports nothing.
 */
#include "import/HorizontalSlider.h"

#include <algorithm>

#include "engine/scene/ProgressTimer.h"
#include "framework/nodes/KZSprite.h"

namespace import {

HorizontalSlider* HorizontalSlider::create(float min, float max, const std::string& barImage,
                                           const std::string& thumbImage) {
    auto* slider = new HorizontalSlider();
    if (!slider->initSlider(min, max, barImage, thumbImage)) {
        delete slider;
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

bool HorizontalSlider::initSlider(float min, float max, const std::string& barImage, const std::string& thumbImage) {
    // Written as !(max > min) so that NaN limits fail along with equal or reversed ones;
    // setSliderValue divides by the difference.
    if (!init() || !(max > min)) {
        return false;
    }
    sliderMin_ = min;
    sliderMax_ = max;
    bar_ = framework::KZSprite::create(barImage);
    // bar_ is tinted grey below, so the fill needs its own sprite to keep the image's colours.
    framework::KZSprite* fillImage = framework::KZSprite::create(barImage);
    thumb_ = framework::KZSprite::create(thumbImage);
    if (bar_ == nullptr || fillImage == nullptr || thumb_ == nullptr) {
        return false;
    }
    const engine::Size size = bar_->getContentSize();
    barWidth_ = size.width;
    setContentSize(size);
    const engine::Vec2 centre(size.width / 2, size.height / 2);
    bar_->setColor(engine::Color3B{128, 128, 128});
    bar_->setPosition(centre);
    addChild(bar_, 100);
    fill_ = engine::ProgressTimer::create(fillImage);
    fill_->setMidpoint({0.0f, 0.5f});
    fill_->setBarChangeRate({1.0f, 0.0f});
    fill_->setPercentage(0.0f);
    fill_->setPosition(centre);
    addChild(fill_, 200);

    thumb_->setAnchorPoint({0.5f, 0.5f});
    thumb_->setPosition(0.0f, centre.y);
    thumb_->setEnabled(true);
    thumb_->setMoveAble(true);
    thumb_->setHorizontalMove(true);
    thumb_->setVerticalMove(false);
    thumb_->setTouchSwallowsTouches(true);
    thumb_->noClickMoveEffect();
    thumb_->setOnTouchAble([this](engine::Node*, framework::KZTouchEvent&) { return isEnabled(); });
    // Changing event.x limits the move itself; isEnabled() is asked again so that disabling the
    // slider in mid-drag refuses further moves.
    thumb_->setOnWillMoveTo([this](engine::Node*, framework::KZTouchEvent& event) {
        event.x = std::clamp(event.x, 0.0f, barWidth_);
        return isEnabled();
    });
    thumb_->setOnMoving([this](engine::Node* node, framework::KZTouchEvent&) { placeThumb(node->getPosition().x); });
    addChild(thumb_, 300);
    return true;
}

void HorizontalSlider::placeThumb(float x) {
    x = std::clamp(x, 0.0f, barWidth_);
    thumb_->setPosition(x, thumb_->getPosition().y);
    // On a bar 200 wide, x = 50 gives 25 percent; a zero width gives 0 instead of a division by
    // zero.
    fill_->setPercentage(barWidth_ > 0.0f ? std::clamp(x / barWidth_ * 100.0f, 0.0f, 100.0f) : 0.0f);
    if (onValueChanged_) {
        onValueChanged_(this);
    }
}

float HorizontalSlider::getPercentage() const {
    return fill_->getPercentage();
}

float HorizontalSlider::getSliderValue() const {
    return sliderMin_ + (sliderMax_ - sliderMin_) * getPercentage() / 100.0f;
}

// With limits 10 and 30, the value 15 gives f = 0.25, so the fill shows 25 percent. A
// value-changed handler can call this without recursing.
void HorizontalSlider::setSliderValue(float value) {
    float f = (value - sliderMin_) / (sliderMax_ - sliderMin_);
    if (value < sliderMin_) {
        f = 0.0f;
    } else if (value > sliderMax_) {
        f = 1.0f;
    }
    thumb_->setPosition(f * barWidth_, thumb_->getPosition().y);
    fill_->setPercentage(f * 100.0f);
}

}  // namespace import
