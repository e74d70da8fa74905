#pragma once

namespace board::effects {

// The board's few calls into the device and chance, one place each: vibration and the particle counts go through
// the platform bridge, the angles and spreads come from a uniform generator of our own.

/// A short vibration when a wrong number is painted.
void vibrate();
/// A uniform random integer in [0, n) (0 for n <= 0).
int randomInt(int n);
/// A uniform random number in [0, 1).
float random01();

}  // namespace board::effects
