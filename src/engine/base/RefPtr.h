#pragma once

#include <cstddef>
#include <utility>

#include "engine/base/Ref.h"

namespace engine {

/// Strong pointer to a Ref: retains on copy/assignment, releases on reset and destruction. May be null.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    /// Retains the object (which keeps its own count, e.g. the autorelease share of a create()).
    RefPtr(T* object) : ptr_(object) {
        if (ptr_ != nullptr) {
            ptr_->retain();
        }
    }
    RefPtr(const RefPtr& other) : RefPtr(other.ptr_) {}
    RefPtr(RefPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    template <typename U>
    RefPtr(const RefPtr<U>& other) : RefPtr(static_cast<T*>(other.get())) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& other) {
        RefPtr(other).swap(*this);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        RefPtr(std::move(other)).swap(*this);
        return *this;
    }
    RefPtr& operator=(T* object) {
        RefPtr(object).swap(*this);
        return *this;
    }

    /// Takes over an existing count without retaining (for objects made with `new`).
    static RefPtr adopt(T* object) {
        RefPtr p;
        p.ptr_ = object;
        return p;
    }

    void reset() {
        if (T* old = std::exchange(ptr_, nullptr)) {
            old->release();
        }
    }
    void swap(RefPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    operator T*() const { return ptr_; }

private:
    T* ptr_ = nullptr;
};

/// Makes a Ref subclass with `new` and adopts its initial count.
template <typename T, typename... Args>
RefPtr<T> makeRef(Args&&... args) {
    return RefPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace engine
