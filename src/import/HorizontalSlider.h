#pragma once

#include <functional>
#include <string>

#include "framework/nodes/KZLayer.h"

namespace engine {
class ProgressTimer;
}

namespace framework {
class KZSprite;
}

namespace import {

/// A slider between two values: a grey bar, a fill over a second copy of the bar growing from the left, and a thumb
/// the player drags along the bar. The content size is the bar image's; the thumb's x runs from 0 to the bar width.
class HorizontalSlider : public framework::KZLayer {
public:
    /// Null when an image cannot be loaded.
    static HorizontalSlider* create(float min, float max, const std::string& barImage, const std::string& thumbImage);
    bool initSlider(float min, float max, const std::string& barImage, const std::string& thumbImage);

    /// sliderMin + (sliderMax - sliderMin) x percentage / 100.
    float getSliderValue() const;
    /// Puts the thumb and the fill at the value (limited to sliderMin ... sliderMax).
    void setSliderValue(float value);
    float getSliderMin() const { return sliderMin_; }
    float getSliderMax() const { return sliderMax_; }
    /// The fill, 0 to 100.
    float getPercentage() const;
    framework::KZSprite* getThumb() const { return thumb_; }
    engine::ProgressTimer* getFill() const { return fill_; }
    /// Called while the thumb moves, after the value changed.
    void setOnValueChanged(std::function<void(HorizontalSlider*)> callback) { onValueChanged_ = std::move(callback); }

private:
    void placeThumb(float x);

    float sliderMin_ = 0.0f;
    float sliderMax_ = 1.0f;
    float barWidth_ = 0.0f;
    framework::KZSprite* bar_ = nullptr;  // children: owned by the tree
    engine::ProgressTimer* fill_ = nullptr;
    framework::KZSprite* thumb_ = nullptr;
    std::function<void(HorizontalSlider*)> onValueChanged_;
};

}  // namespace import
