#pragma once

#include <vector>

namespace engine {

/// Easing curves: progress t in [0, 1] -> value, with f(0) = 0 and f(1) = 1 for every curve (exactly).
namespace tween {

float linear(float t);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float quadIn(float t);
float quadOut(float t);
float quadInOut(float t);
float cubicIn(float t);
float cubicOut(float t);
float cubicInOut(float t);
float quartIn(float t);
float quartOut(float t);
float quartInOut(float t);
float quintIn(float t);
float quintOut(float t);
float quintInOut(float t);
float expoIn(float t);
float expoOut(float t);
float expoInOut(float t);
float circIn(float t);
float circOut(float t);
float circInOut(float t);
/// Elastic curves overshoot; `period` is the oscillation period in progress units (0.3 by default).
float elasticIn(float t, float period = 0.3f);
float elasticOut(float t, float period = 0.3f);
float elasticInOut(float t, float period = 0.3f);
/// Back curves overshoot by the classic 1.70158 amount.
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
/// t^rate (rate > 0) and its out / in-out forms.
float powerIn(float t, float rate);
float powerOut(float t, float rate);
float powerInOut(float t, float rate);
/// A cubic Bezier from (0, 0) to (1, 1) through control points (x1, y1), (x2, y2): y at x = t.
float bezier(float t, float x1, float y1, float x2, float y2);

/// The numbering the timeline format uses: -1 custom curve, 0 linear, then in, out, in-out of each family.
enum class EaseType : int {
    Custom = -1,
    Linear = 0,
    SineIn,
    SineOut,
    SineInOut,
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    QuartIn,
    QuartOut,
    QuartInOut,
    QuintIn,
    QuintOut,
    QuintInOut,
    ExpoIn,
    ExpoOut,
    ExpoInOut,
    CircIn,
    CircOut,
    CircInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut,
    BackIn,
    BackOut,
    BackInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
};

/// Applies the curve of a type. For elastic, `params[0]` is the period; for Custom, `params` holds the easing
/// points of a cubic curve from (0, 0) to (1, 1): either the four points x0, y0 .. x3, y3 (the end points are
/// taken as (0, 0) and (1, 1) whatever they say) or only the two controls x1, y1, x2, y2; fewer values are linear.
float ease(EaseType type, float t, const std::vector<float>& params = {});
/// The type for a number read from a file; numbers outside the table give Linear.
EaseType easeTypeFromInt(int value);

}  // namespace tween
}  // namespace engine
