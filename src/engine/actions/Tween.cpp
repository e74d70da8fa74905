/*
 * Turns a progress value into an eased one, without keeping any state between calls. The public
 * curves hand their raw formula to pinned(), which settles the end points, and several in-out
 * forms are built from their in curve by inOutOf(). The power family is shared: quad to quint only
 * choose the exponent. Data-driven callers use easeTypeFromInt() to turn a stored number into an
 * EaseType and ease() to run the matching curve with its parameters.
 */
#include "engine/actions/Tween.h"

#include <cmath>
#include <numbers>

namespace engine::tween {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;

// Every curve answers exact end points: the formulas below are only asked about the open interval.
template <typename F>
float pinned(float t, F f) {
    // Progress outside the range is clamped as well: -0.1 gives 0 and 1.2 gives 1. A NaN fails
    // both tests and reaches the formula.
    if (t <= 0.0f) {
        return 0.0f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    return f(t);
}

// The in-out form of an in curve: the first half eases in, the second half mirrors it.
template <typename F>
float inOutOf(float t, F in) {
    // With a square as the in curve, 0.25 gives in(0.5) * 0.5 = 0.125 and 0.75 gives 1 - 0.125 =
    // 0.875. The halves meet at 0.5 only if in(1) is 1, so a new in curve must keep that.
    return t < 0.5f ? in(t * 2.0f) * 0.5f : 1.0f - in((1.0f - t) * 2.0f) * 0.5f;
}

// Four parabolas of equal steepness. k is 2.75 squared, so the first reaches 1 at t = 1 / 2.75.
// Each later one moves t to its own middle and is lifted so that both its edges touch 1: the
// second has a half-width of 0.5 / 2.75, which adds 0.25 to 0.75. For t = 0.5 the result is
// 0.765625.
float bounceOutRaw(float t) {
    constexpr float k = 7.5625f;
    if (t < 1.0f / 2.75f) {
        return k * t * t;
    }
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

float elasticInRaw(float t, float period) {
    // A period of zero or less would divide by zero or flip the wave, so the default takes its
    // place.
    const float p = period > 0.0f ? period : 0.3f;
    // A quarter period of shift puts the sine at -1 when t is 1, so the negated product lands on
    // exactly the end value, 1, while the power of two lets the swings grow towards it.
    const float s = p / 4.0f;
    const float u = t - 1.0f;
    return -std::pow(2.0f, 10.0f * u) * std::sin((u - s) * (2.0f * kPi) / p);
}

}  // namespace

float linear(float t) {
    return pinned(t, [](float x) { return x; });
}

float sineIn(float t) {
    return pinned(t, [](float x) { return 1.0f - std::cos(x * kPi / 2.0f); });
}
float sineOut(float t) {
    return pinned(t, [](float x) { return std::sin(x * kPi / 2.0f); });
}
float sineInOut(float t) {
    // Equals inOutOf() applied to the sineIn formula, written as one half wave of the cosine.
    return pinned(t, [](float x) { return 0.5f * (1.0f - std::cos(x * kPi)); });
}

float powerIn(float t, float rate) {
    // pinned() keeps x above 0, so a fractional rate has no negative base. Rates below 1 start
    // fast instead of slow: with 0.5, x = 0.25 already gives 0.5.
    return pinned(t, [rate](float x) { return std::pow(x, rate); });
}
float powerOut(float t, float rate) {
    // The in curve turned round on both axes; with rate 2, x = 0.5 gives 1 - 0.25 = 0.75.
    return pinned(t, [rate](float x) { return 1.0f - std::pow(1.0f - x, rate); });
}
float powerInOut(float t, float rate) {
    return pinned(t, [rate](float x) { return inOutOf(x, [rate](float y) { return std::pow(y, rate); }); });
}

float quadIn(float t) {
    return powerIn(t, 2.0f);
}
float quadOut(float t) {
    return powerOut(t, 2.0f);
}
float quadInOut(float t) {
    return powerInOut(t, 2.0f);
}
float cubicIn(float t) {
    return powerIn(t, 3.0f);
}
float cubicOut(float t) {
    return powerOut(t, 3.0f);
}
float cubicInOut(float t) {
    return powerInOut(t, 3.0f);
}
float quartIn(float t) {
    return powerIn(t, 4.0f);
}
float quartOut(float t) {
    return powerOut(t, 4.0f);
}
float quartInOut(float t) {
    return powerInOut(t, 4.0f);
}
float quintIn(float t) {
    return powerIn(t, 5.0f);
}
float quintOut(float t) {
    return powerOut(t, 5.0f);
}
float quintInOut(float t) {
    return powerInOut(t, 5.0f);
}

float expoIn(float t) {
    // The formula itself starts near 2^-10, about 0.001, not at 0; pinned() supplies the true
    // start.
    return pinned(t, [](float x) { return std::pow(2.0f, 10.0f * (x - 1.0f)); });
}
float expoOut(float t) {
    return pinned(t, [](float x) { return 1.0f - std::pow(2.0f, -10.0f * x); });
}
float expoInOut(float t) {
    return pinned(t, [](float x) { return inOutOf(x, [](float y) { return std::pow(2.0f, 10.0f * (y - 1.0f)); }); });
}

float circIn(float t) {
    // A quarter circle: x = 0.6 gives 1 - 0.8 = 0.2. Staying inside (0, 1) keeps the root's
    // argument positive.
    return pinned(t, [](float x) { return 1.0f - std::sqrt(1.0f - x * x); });
}
float circOut(float t) {
    return pinned(t, [](float x) {
        const float u = x - 1.0f;
        return std::sqrt(1.0f - u * u);
    });
}
float circInOut(float t) {
    return pinned(t, [](float x) { return inOutOf(x, [](float y) { return 1.0f - std::sqrt(1.0f - y * y); }); });
}

float elasticIn(float t, float period) {
    return pinned(t, [period](float x) { return elasticInRaw(x, period); });
}
float elasticOut(float t, float period) {
    return pinned(t, [period](float x) { return 1.0f - elasticInRaw(1.0f - x, period); });
}
float elasticInOut(float t, float period) {
    // The in-out form stretches the period over each half, as the whole curve spans half the time.
    return pinned(t, [period](float x) {
        // The default 0.3 becomes 0.45 of a half, or 0.225 of the whole curve. A period of zero or
        // less stays so after the scaling, and elasticInRaw() then uses 0.3.
        return inOutOf(x, [period](float y) { return y <= 0.0f ? 0.0f : elasticInRaw(y, period * 1.5f); });
    });
}

float backIn(float t) {
    // The bracket is negative while x is below kBack / (kBack + 1), about 0.63, which is what
    // pulls the value below 0 first: x = 0.5 gives about -0.088.
    return pinned(t, [](float x) { return x * x * ((kBack + 1.0f) * x - kBack); });
}
float backOut(float t) {
    return pinned(t, [](float x) {
        const float u = x - 1.0f;
        return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
    });
}
float backInOut(float t) {
    // Each half is drawn at half height, which would halve the overshoot; the larger factor brings
    // it back to about 0.1.
    constexpr float s = kBack * 1.525f;
    return pinned(t, [](float x) { return inOutOf(x, [](float y) { return y * y * ((s + 1.0f) * y - s); }); });
}

float bounceOut(float t) {
    return pinned(t, bounceOutRaw);
}
float bounceIn(float t) {
    return pinned(t, [](float x) { return 1.0f - bounceOutRaw(1.0f - x); });
}
float bounceInOut(float t) {
    return pinned(t, [](float x) { return inOutOf(x, [](float y) { return 1.0f - bounceOutRaw(1.0f - y); }); });
}

float bezier(float t, float x1, float y1, float x2, float y2) {
    return pinned(t, [=](float x) {
        // Solve x(u) = x by bisection (x(u) is monotonic for control x in [0, 1]), then answer y(u).
        auto coord = [](float u, float a, float b) {
            // The end points are fixed at 0 and 1, so the start adds no term and the end adds only
            // u cubed.
            const float v = 1.0f - u;
            return 3.0f * v * v * u * a + 3.0f * v * u * u * b + u * u * u;
        };
        float lo = 0.0f, hi = 1.0f, u = x;
        for (int i = 0; i < 40; ++i) {
            u = (lo + hi) * 0.5f;
            // The crossing stays between lo and hi, and each turn halves that gap; 40 turns go
            // past what a float can tell apart.
            if (coord(u, x1, x2) < x) {
                lo = u;
            } else {
                hi = u;
            }
        }
        return coord(u, y1, y2);
    });
}

EaseType easeTypeFromInt(int value) {
    // The range test relies on consecutive enumerators, here -1 to 30, so 31 gives Linear. A type
    // added after BounceInOut needs this bound moved.
    if (value < static_cast<int>(EaseType::Custom) || value > static_cast<int>(EaseType::BounceInOut)) {
        return EaseType::Linear;
    }
    return static_cast<EaseType>(value);
}

float ease(EaseType type, float t, const std::vector<float>& params) {
    const float period = params.empty() ? 0.3f : params[0];
    switch (type) {
        case EaseType::Custom:
            // Four points (start, two controls, end) as exported, or just the two controls.
            if (params.size() >= 8) {
                // The first and last pairs are skipped: 0, 0, 0.25, 0.1, 0.25, 1, 1, 1 gives
                // bezier(t, 0.25, 0.1, 0.25, 1).
                return bezier(t, params[2], params[3], params[4], params[5]);
            }
            return params.size() >= 4 ? bezier(t, params[0], params[1], params[2], params[3]) : linear(t);
        case EaseType::Linear:
            return linear(t);
        case EaseType::SineIn:
            return sineIn(t);
        case EaseType::SineOut:
            return sineOut(t);
        case EaseType::SineInOut:
            return sineInOut(t);
        case EaseType::QuadIn:
            return quadIn(t);
        case EaseType::QuadOut:
            return quadOut(t);
        case EaseType::QuadInOut:
            return quadInOut(t);
        case EaseType::CubicIn:
            return cubicIn(t);
        case EaseType::CubicOut:
            return cubicOut(t);
        case EaseType::CubicInOut:
            return cubicInOut(t);
        case EaseType::QuartIn:
            return quartIn(t);
        case EaseType::QuartOut:
            return quartOut(t);
        case EaseType::QuartInOut:
            return quartInOut(t);
        case EaseType::QuintIn:
            return quintIn(t);
        case EaseType::QuintOut:
            return quintOut(t);
        case EaseType::QuintInOut:
            return quintInOut(t);
        case EaseType::ExpoIn:
            return expoIn(t);
        case EaseType::ExpoOut:
            return expoOut(t);
        case EaseType::ExpoInOut:
            return expoInOut(t);
        case EaseType::CircIn:
            return circIn(t);
        case EaseType::CircOut:
            return circOut(t);
        case EaseType::CircInOut:
            return circInOut(t);
        case EaseType::ElasticIn:
            return elasticIn(t, period);
        case EaseType::ElasticOut:
            return elasticOut(t, period);
        case EaseType::ElasticInOut:
            return elasticInOut(t, period);
        case EaseType::BackIn:
            return backIn(t);
        case EaseType::BackOut:
            return backOut(t);
        case EaseType::BackInOut:
            return backInOut(t);
        case EaseType::BounceIn:
            return bounceIn(t);
        case EaseType::BounceOut:
            return bounceOut(t);
        case EaseType::BounceInOut:
            return bounceInOut(t);
    }
    // Reached only by a value that names no enumerator, since every case above returns.
    return linear(t);
}

}  // namespace engine::tween
