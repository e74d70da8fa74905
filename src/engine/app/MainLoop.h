#pragma once

#include <functional>

namespace engine {

/// Calls `frame` once per frame until it returns false, then `done` once. On the desktop this is a plain loop and
/// returns after `done`; in the browser the turns come from the browser's frame callback (one per display frame)
/// and this returns at once. One loop at a time.
void runMainLoop(std::function<bool()> frame, std::function<void()> done);

/// True when runMainLoop returns only once the loop has ended and the caller paces its own frames (the desktop);
/// false when the platform calls the frames later, paced by the display (the browser).
bool mainLoopBlocks();

}  // namespace engine
