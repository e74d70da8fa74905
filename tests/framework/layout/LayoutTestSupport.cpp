#include "LayoutTestSupport.h"

#include "engine/platform/FileUtils.h"
#include "framework/layout/KZLayerJson.h"
#include "support/TestSupport.h"

namespace layouttest {

void LayoutTest::SetUp() {
    DrawTest::SetUp();
    if (IsSkipped()) {
        return;
    }
    engine::FileUtils::getInstance()->addSearchPath(testsupport::testdataDir());
}

void LayoutTest::TearDown() {
    framework::KZLayerJson::skeletonHooks() = framework::KZLayerJson::defaultSkeletonHooks();
    TouchTest::TearDown();
}

}  // namespace layouttest
