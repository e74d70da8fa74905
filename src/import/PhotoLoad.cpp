#include "import/PhotoLoad.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "engine/platform/Background.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "import/ImportLayer.h"

namespace import {

struct PhotoLoad::State {
    Done done;
    std::string bytes;
    std::atomic<bool> dropped{false};                  // the load was destroyed: nobody waits for the answer
    bool answered = false;                             // main thread only
    std::unique_ptr<engine::ImageRowDecoder> decoder;  // without threads

    // Main thread.
    void answer(const std::string& problem, std::shared_ptr<engine::Image> photo) {
        if (dropped || answered) {
            return;
        }
        answered = true;
        bytes = {};
        decoder.reset();
        const Done callback = done;  // the callback may destroy the load, and this state's last owner with it
        callback(problem, std::move(photo));
    }
    // Any thread: the answer comes through the main thread's queue.
    static void post(const std::shared_ptr<State>& state, std::string problem, std::shared_ptr<engine::Image> photo) {
        std::weak_ptr<State> weak = state;
        engine::MainThread::post([weak, problem = std::move(problem), photo = std::move(photo)]() mutable {
            if (auto alive = weak.lock()) {
                alive->answer(problem, std::move(photo));
            }
        });
    }
    // Without threads: one piece of the decode; false when it has answered.
    bool step() {
        if (dropped || answered) {
            return false;
        }
        if (!decoder) {
            decoder = std::make_unique<engine::ImageRowDecoder>();
            if (!decoder->open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
                answer(ImportLayer::decodeFailed(decoder->lastError()), nullptr);
                return false;
            }
        }
        if (decoder->readRows(std::max(1, kStepPixels / std::max(1, decoder->getRowWidth())))) {
            return true;
        }
        auto photo = std::make_shared<engine::Image>();
        if (!decoder->take(*photo)) {
            answer(ImportLayer::decodeFailed(decoder->lastError()), nullptr);
            return false;
        }
        const std::string problem = ImportLayer::checkDecoded(*photo);
        answer(problem, problem.empty() ? std::move(photo) : nullptr);
        return false;
    }
};

PhotoLoad::PhotoLoad(const std::string& path, Done done) : path_(path), state_(std::make_shared<State>()) {
    state_->done = std::move(done);
    std::string problem = ImportLayer::readPhoto(path, state_->bytes);
    if (!problem.empty()) {
        State::post(state_, std::move(problem), nullptr);
        return;
    }
    if (!engine::Background::threadsAvailable()) {
        std::weak_ptr<State> weak = state_;
        engine::Background::addTask(
            [weak] {
                auto state = weak.lock();
                return state && state->step();
            },
            "a photo's decode");
        return;
    }
    // The worker owns the bytes while it decodes; the state stays for the answer.
    worker_ = std::thread([state = state_, bytes = std::move(state_->bytes)] {
        std::shared_ptr<engine::Image> photo;
        std::string why = ImportLayer::decodePhoto(bytes, photo);
        if (!state->dropped) {
            State::post(state, std::move(why), std::move(photo));
        }
    });
}

PhotoLoad::~PhotoLoad() {
    state_->dropped = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool PhotoLoad::isDone() const {
    return state_->answered;
}

}  // namespace import
