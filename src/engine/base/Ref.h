#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine {

class Ref;

namespace detail {
/// Shared by an object and its weak references; outlives the object while weak references remain.
struct WeakControl {
    Ref* object = nullptr;
    uint32_t weakCount = 0;
};
/// Drops one weak count and frees the block when neither the object nor a weak reference uses it.
void releaseWeakControl(WeakControl* control);
}  // namespace detail

/// Intrusive reference count. A new object starts with a count of 1 owned by its creator; `create()` functions
/// hand that count to the current autorelease pool, so a caller that wants to keep the object retains it.
/// Main thread only: the count is not atomic.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    /// Drops one count; the object is deleted when the count reaches 0.
    void release();
    /// Queues one release for the next drain of the current autorelease pool. Returns this.
    Ref* autorelease();
    uint32_t getReferenceCount() const { return refCount_; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    template <typename T>
    friend class WeakPtr;
    detail::WeakControl* weakControl();

    uint32_t refCount_ = 1;
    detail::WeakControl* weak_ = nullptr;
};

/// Holds autoreleased objects and releases each once per queued autorelease on clear(). Pools nest per thread:
/// constructing one makes it that thread's current pool until it is destroyed (a scoped pool for tests or loading
/// work); underneath is the process-wide pool, drained by the frame driver once per frame on the main thread.
/// Adding is thread-safe, so a worker may autorelease an object it made (e.g. a texture) for the main thread's
/// drain; the counts themselves stay main-thread only once the object is shared.
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    /// Releases everything queued so far; objects autoreleased while clearing wait for the next clear.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const;

    /// The innermost live pool (the process-wide pool when no scoped pool exists).
    static AutoreleasePool& current();
    /// The process-wide pool the frame driver drains.
    static AutoreleasePool& global();

private:
    struct GlobalTag {};
    explicit AutoreleasePool(GlobalTag);
    mutable std::mutex mutex_;
    std::vector<Ref*> objects_;
};

}  // namespace engine
