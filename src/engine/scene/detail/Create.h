#pragma once

namespace engine::detail {

/// new T, run init on it, autorelease; null (and deleted) when init answers false.
template <typename T, typename Init>
T* createWith(Init&& init) {
    auto* node = new T();
    if (!init(*node)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

}  // namespace engine::detail
