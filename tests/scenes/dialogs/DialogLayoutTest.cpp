#include "DialogTestSupport.h"
#include "engine/director/Director.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "scenes/dialogs/PicDetialDialog.h"
#include "scenes/dialogs/TutorialDialog.h"

namespace dialogtest {
namespace {

// Both dialogs build from the shipped layout of the screen's shape, with every node they look up (create fails,
// naming the node, when one is missing or of another kind) and every picture it names, and sit inside the visible
// area.
TEST_F(DialogTest, BothDialogsBuildFromTheLayoutOfEachScreenShape) {
    struct Case {
        float frameHeight;
        const char* suffix;
    };
    engine::Director* director = engine::Director::getInstance();
    for (const Case& c : {Case{1663, ".json"}, Case{1024, "Pad.json"}}) {
        SCOPED_TRACE(c.frameHeight);
        director->setFrameSize(768, c.frameHeight);
        director->setDesignResolutionSize(768, 1663, engine::ResolutionPolicy::NO_BORDER);
        const engine::Rect visible(director->getVisibleOrigin(), director->getVisibleSize());
        testsupport::LogCapture log;
        scenes::TutorialDialog* tutorial = scenes::TutorialDialog::create();
        scenes::PicDetialDialog* detail =
            scenes::PicDetialDialog::create({"Animals/pic_01", "game/picture/Animals/pic_01.png"});
        ASSERT_NE(tutorial, nullptr);
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(log.errorCount(), 0u) << (log.lines().empty() ? "" : log.lines().front().message);
        for (framework::KZLayerJsonEx* layout : {tutorial->getLayout(), detail->getLayout()}) {
            const std::string& file = layout->getJsonFileName();
            EXPECT_EQ(file.substr(file.size() - std::string(c.suffix).size()), c.suffix) << file;
            EXPECT_EQ(file.find("Pad") != std::string::npos, std::string(c.suffix) == "Pad.json") << file;
            const engine::Rect box = layout->getBoundingBox();
            EXPECT_GE(box.getMinY(), visible.getMinY()) << file;
            EXPECT_LE(box.getMaxY(), visible.getMaxY()) << file;
            EXPECT_GE(box.getMinX(), visible.getMinX()) << file;
            EXPECT_LE(box.getMaxX(), visible.getMaxX()) << file;
        }
        EXPECT_EQ(tutorial->getPagesLayer()->getParent()->getContentSize().width, scenes::TutorialDialog::kPageWidth)
            << "one page shows at a time";
    }
    director->setFrameSize(768, 1663);
    director->setDesignResolutionSize(768, 1663, engine::ResolutionPolicy::NO_BORDER);
}

}  // namespace
}  // namespace dialogtest
