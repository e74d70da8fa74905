/*
 * Blocks in a plain loop until frame returns false, then calls done.
 */
#include "engine/app/MainLoop.h"

namespace engine {

void runMainLoop(std::function<bool()> frame, std::function<void()> done) {
    while (frame()) {
    }
    done();
}

bool mainLoopBlocks() {
    return true;
}

}  // namespace engine
