/*
 * Implements the reference count, the control block behind weak references, and the pools that
 * postpone a release. autorelease() queues the object in the calling thread's innermost pool, and
 * clear() later calls release() once per entry, deleting an object whose count reaches 0. Scoped
 * pools sit on a per-thread stack; the process-wide pool stays off it and serves when the stack is
 * empty.
 */
#include "engine/base/Ref.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

namespace {
std::vector<AutoreleasePool*>& poolStack() {
    thread_local std::vector<AutoreleasePool*> stack;
    return stack;
}
}  // namespace

void detail::releaseWeakControl(WeakControl* control) {
    // The object and its weak references share the block, and the last to leave frees it. With the
    // object alive, a count of 0 keeps the block for later weak references.
    if (--control->weakCount == 0 && control->object == nullptr) {
        delete control;
    }
}

Ref::~Ref() {
    if (weak_ != nullptr) {
        // From here on, the remaining weak references find a null object in the block.
        weak_->object = nullptr;
        if (weak_->weakCount == 0) {
            delete weak_;
        }
        weak_ = nullptr;
    }
}

void Ref::retain() {
    ENGINE_ASSERT(refCount_ > 0, "retain of an object that is being destroyed");
    ++refCount_;
}

void Ref::release() {
    if (!ENGINE_CHECK(refCount_ > 0, "release without a matching retain; ignored")) {
        return;
    }
    if (--refCount_ == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    // The count is unchanged: the pool takes over one that already exists.
    AutoreleasePool::current().addObject(this);
    return this;
}

detail::WeakControl* Ref::weakControl() {
    if (weak_ == nullptr) {
        // Allocated on the first request, so an object without weak references needs no block.
        weak_ = new detail::WeakControl{this, 0};
    }
    return weak_;
}

AutoreleasePool::AutoreleasePool() {
    poolStack().push_back(this);
}

// Does not push itself on the stack, so it is reached only as the fallback.
AutoreleasePool::AutoreleasePool(GlobalTag) {}

AutoreleasePool::~AutoreleasePool() {
    clear();
    auto& stack = poolStack();
    // Searched for rather than popped, so pools destroyed out of order still remove their own
    // entry.
    auto it = std::find(stack.begin(), stack.end(), this);
    if (it != stack.end()) {
        stack.erase(it);
    }
}

void AutoreleasePool::addObject(Ref* object) {
    if (object != nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Duplicates stay: an object queued twice is released twice.
        objects_.push_back(object);
    }
}

size_t AutoreleasePool::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.size();
}

void AutoreleasePool::clear() {
    // Swap first: a destructor that autoreleases something queues it for the next clear instead of growing
    // the list being walked.
    std::vector<Ref*> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(objects_);
    }
    for (Ref* object : batch) {
        // The lock is already dropped here, because a destructor that autoreleases into this pool
        // takes the same mutex.
        object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

AutoreleasePool& AutoreleasePool::global() {
    static AutoreleasePool pool{GlobalTag{}};
    return pool;
}

AutoreleasePool& AutoreleasePool::current() {
    auto& stack = poolStack();
    return stack.empty() ? global() : *stack.back();
}

}  // namespace engine
