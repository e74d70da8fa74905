/*
 * Tracks an object through a control block obtained from its Ref, and reads the object pointer
 * from that block on each access. Each non-null WeakPtr holds one count in weakCount, taken in
 * attachControl() and handed back in detach(), so the two must stay paired.
 */
#pragma once

#include "engine/base/Ref.h"

namespace engine {

/// Weak reference to any Ref: reads null once the object is destroyed; never keeps it alive. Main thread only.
template <typename T>
class WeakPtr {
public:
    WeakPtr() = default;
    WeakPtr(T* object) { attach(object); }
    WeakPtr(const WeakPtr& other) { attachControl(other.control_); }
    WeakPtr(WeakPtr&& other) noexcept : control_(other.control_) { other.control_ = nullptr; }
    ~WeakPtr() { detach(); }

    WeakPtr& operator=(const WeakPtr& other) {
        // Equal blocks need no work, and the test also covers self-assignment, where detach()
        // would clear the very pointer about to be copied.
        if (other.control_ != control_) {
            detach();
            attachControl(other.control_);
        }
        return *this;
    }
    WeakPtr& operator=(WeakPtr&& other) noexcept {
        if (this != &other) {
            detach();
            // The count moves along with the pointer, so weakCount stays as it is.
            control_ = other.control_;
            other.control_ = nullptr;
        }
        return *this;
    }
    WeakPtr& operator=(T* object) {
        detach();
        attach(object);
        return *this;
    }

    /// The object, or null once it is gone.
    T* get() const { return control_ != nullptr ? static_cast<T*>(control_->object) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool expired() const { return get() == nullptr; }
    void reset() { detach(); }

private:
    void attach(T* object) {
        if (object != nullptr) {
            attachControl(static_cast<Ref*>(object)->weakControl());
        }
    }
    void attachControl(detail::WeakControl* control) {
        control_ = control;
        if (control_ != nullptr) {
            ++control_->weakCount;
        }
    }
    void detach() {
        if (control_ != nullptr) {
            detail::releaseWeakControl(control_);
            control_ = nullptr;
        }
    }

    detail::WeakControl* control_ = nullptr;
};

}  // namespace engine
