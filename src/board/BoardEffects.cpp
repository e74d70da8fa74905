#include "board/BoardEffects.h"

#include <random>

namespace board::effects {

namespace {
std::mt19937& generator() {
    static std::mt19937 g(std::random_device{}());
    return g;
}
}  // namespace

void vibrate() {}

int randomInt(int n) {
    return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(generator());
}

float random01() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(generator());
}

}  // namespace board::effects
