#pragma once

#include "engine/scene/Node.h"

namespace engine {

/// The root of a tree the Director runs. Ignores the anchor for position (anchor (0.5, 0.5)) and takes the
/// default size (the design size the Director sets) unless one is given.
class Scene : public Node {
public:
    /// A new autoreleased scene of the default size.
    static Scene* create();
    /// A new autoreleased scene of the given size in points.
    static Scene* createWithSize(const Size& size);

    Scene();
    bool init() override;
    Scene* getScene() const override { return const_cast<Scene*>(this); }

    /// The size new scenes and layers take (points); the Director sets it to the design size.
    static void setDefaultSize(const Size& size);
    static const Size& getDefaultSize();
};

}  // namespace engine
