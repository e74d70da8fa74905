/*
 * Hands vibration and whole-number chance to KZUtils, and draws fractions from one Mersenne
 * Twister that is seeded on first use and then kept.
 */
#include "board/BoardEffects.h"

#include <random>

#include "framework/utils/KZUtils.h"

namespace board::effects {

namespace {
std::mt19937& generator() {
    static std::mt19937 g(std::random_device{}());
    return g;
}
}  // namespace

void vibrate() {
    framework::KZUtils::playVibrateEffect();
}

int randomInt(int n) {
    return n <= 0 ? 0 : framework::KZUtils::randomInt(n);
}

float random01() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(generator());
}

}  // namespace board::effects
