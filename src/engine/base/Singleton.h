#pragma once

#include <memory>

namespace engine {

/// The one way a process-wide service is held. `T` derives from `Singleton<T>`, keeps its constructor non-public
/// (declaring `friend class engine::Singleton<T>`) and may define `bool init()`.
///
/// - `getInstance()` makes the object on first call (constructor, then `init()`) and returns the same pointer, never
///   null, until `destroyInstance()`.
/// - `destroyInstance()` deletes it; the next `getInstance()` makes a fresh one. Tests reset a service this way;
///   state that must outlive the object belongs in the settings store, not in it.
/// - Main thread only: no lock, like the services that use it.
template <class T>
class Singleton {
public:
    static T* getInstance() {
        std::unique_ptr<T>& slot = instanceSlot();
        if (!slot) {
            slot.reset(new T());
            slot->init();
        }
        return slot.get();
    }

    static void destroyInstance() { instanceSlot().reset(); }

    /// True when the object exists (getInstance() was called and destroyInstance() not since).
    static bool hasInstance() { return instanceSlot() != nullptr; }

protected:
    Singleton() = default;
    ~Singleton() = default;
    /// Runs once after construction; a service with nothing to set up keeps this one.
    bool init() { return true; }

private:
    static std::unique_ptr<T>& instanceSlot() {
        static std::unique_ptr<T> slot;
        return slot;
    }
};

}  // namespace engine
