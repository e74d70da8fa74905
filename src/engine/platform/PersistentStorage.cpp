/*
 * Runs `ready` inside whenReady itself; an empty one throws std::bad_function_call.
 */
#include "engine/platform/PersistentStorage.h"

namespace engine {

void PersistentStorage::whenReady(std::function<void()> ready) {
    ready();
}

void PersistentStorage::changed() {}

}  // namespace engine
