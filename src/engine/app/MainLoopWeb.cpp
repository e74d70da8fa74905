#include <emscripten.h>

#include <memory>
#include <utility>

#include "engine/app/MainLoop.h"

// The page (and the browser test) read the main thread's time per frame (the last 600, milliseconds) and when the
// first frame was drawn from Module.frameStats.
EM_JS(void, engine_main_loop_record_frame, (double milliseconds), {
    var stats = Module.frameStats || (Module.frameStats = {frames : 0, times : [], firstFrameAt : 0});
    stats.frames++;
    if (stats.frames == 1) {
        stats.firstFrameAt = performance.now();
    }
    stats.times.push(milliseconds);
    if (stats.times.length > 600) {
        stats.times.shift();
    }
});

namespace engine {

namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<void()> done;
};

std::unique_ptr<Loop> gLoop;

void turn(void*) {
    if (gLoop == nullptr) {
        return;
    }
    const double start = emscripten_get_now();
    const bool more = gLoop->frame();
    engine_main_loop_record_frame(emscripten_get_now() - start);
    if (more) {
        return;
    }
    emscripten_cancel_main_loop();
    const std::unique_ptr<Loop> ended = std::move(gLoop);
    ended->done();
}

}  // namespace

void runMainLoop(std::function<bool()> frame, std::function<void()> done) {
    gLoop = std::make_unique<Loop>(Loop{std::move(frame), std::move(done)});
    // Frame rate 0: the browser's animation-frame callback, paced by the display. The call returns at once (no
    // simulated endless loop), so everything the frames need lives on the heap.
    emscripten_set_main_loop_arg(turn, nullptr, 0, 0);
}

bool mainLoopBlocks() {
    return false;
}

}  // namespace engine
