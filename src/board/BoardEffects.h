#pragma once

namespace board::effects {

// The board's few calls into the device and chance, one place each so the platform bridge can take them over.

/// A short vibration when a wrong number is painted (the platform bridge's; nothing until it has one).
void vibrate();
/// A uniform random integer in [0, n) (0 for n <= 0).
int randomInt(int n);
/// A uniform random number in [0, 1).
float random01();

}  // namespace board::effects
