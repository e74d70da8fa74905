#pragma once

#include <string>

#include "../touch/FrameworkTestSupport.h"
#include "engine/base/RefPtr.h"
#include "framework/layout/KZLayerJson.h"

namespace layouttest {

/// A running scene (with offscreen GL, so images load) with the test data (layouts under "layouts/") and the
/// resources on the search paths.
class LayoutTest : public frameworktest::DrawTest {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Builds the layout and puts it on the stage (null when it cannot be built).
    template <typename T>
    T* load(T* layout) {
        if (layout != nullptr) {
            scene->addChild(layout);
        }
        return layout;
    }
};

}  // namespace layouttest
