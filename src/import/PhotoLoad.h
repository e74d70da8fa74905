#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace engine {
class Image;
}

namespace import {

/// Reads and decodes a photo the player picked or dropped without holding up a frame: the decode runs on a worker
/// thread, or where there are no threads in main-thread steps of a few rows. The file is read and its header
/// checked on the main thread first. The answer is ImportLayer::loadPhoto's: a message key ("" when the photo can
/// be used) and the photo.
class PhotoLoad {
public:
    using Done = std::function<void(const std::string& problem, std::shared_ptr<engine::Image> photo)>;

    /// Main thread: starts loading. `done` runs later on the main thread (from the run-on-main-thread queue, or a
    /// step), never from inside the constructor, and not at all once the load is destroyed.
    PhotoLoad(const std::string& path, Done done);
    /// Drops the answer; waits for a worker's decode to end.
    ~PhotoLoad();
    PhotoLoad(const PhotoLoad&) = delete;
    PhotoLoad& operator=(const PhotoLoad&) = delete;

    const std::string& getPath() const { return path_; }
    /// True once `done` has run.
    bool isDone() const;
    /// Pixels a step decodes without threads.
    static constexpr int kStepPixels = 16 * 1024;

private:
    struct State;
    std::string path_;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace import
