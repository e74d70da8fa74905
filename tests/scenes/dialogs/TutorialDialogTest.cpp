/*
 * Drives the tutorial dialog with simulated touches and checks what the player and the app around
 * it notice. The fixture puts a counting button under the dialog and records the completion and ad
 * callbacks, so blocked touches and the order of calls can be checked. One test pages through to
 * OK and restarts the app; the other tries drags, the overdrag limit and closing early. After each
 * gesture the tests wait for the snap to end, since a tap made during it is refused.
 */
#include <cmath>

#include "DialogTestSupport.h"
#include "data/MessageText.h"
#include "engine/scene/Label.h"
#include "framework/nodes/KZSprite.h"
#include "scenes/dialogs/TutorialDialog.h"

namespace dialogtest {
namespace {

using scenes::TutorialDialog;

// The layout is 680 x 1000, centred on the 768 x 1663 window.
constexpr float kLeft = 44, kBottom = 331.5f;
// Points are window coordinates built from the layout's lower left corner: this one is (384,
// 971.5), the OK button (384, 407.5).
const engine::Vec2 kPageCentre{kLeft + 340, kBottom + 640};
const engine::Vec2 kBack{kLeft + 60, kBottom + 940};
const engine::Vec2 kOk{kLeft + 340, kBottom + 76};

class TutorialDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be checked here
        // before the scene is used.
        if (IsSkipped()) {
            return;
        }
        under = framework::KZLayer::create();
        scene->addChild(under);
        // The button at (100, 100) lies below the layout, whose bottom is at 331.5, so a tap there
        // tests the blocking and not the dialog's own area.
        countingButton(under, 100, 100, 0, &underClicks);
    }
    /// Created and shown as the board does on a first start, then waited for until it has come in.
    TutorialDialog* open() {
        TutorialDialog* d = TutorialDialog::create();
        if (d == nullptr) {
            return nullptr;
        }
        // Both callbacks are set before show(), because the tests expect the ads to be switched
        // off already when open() returns.
        d->setOnTutorialCompleted([this] { ++completed; });
        d->setShowAds([this](bool on) { ads.push_back(on); });
        scene->addChild(d, 1000);
        d->show();
        wait(1.5f);
        return d;
    }
    static float pagesX(TutorialDialog* d) { return d->getPagesLayer()->getPositionX(); }

    framework::KZLayer* under = nullptr;
    int underClicks = 0;
    int completed = 0;
    // Arguments in call order: false when the dialog opens, true once it has closed.
    std::vector<bool> ads;
};

TEST_F(TutorialDialogTest, FirstStartBlocksTouchesUntilPagedThroughAndClosedAndNeverShowsAgain) {
    ASSERT_TRUE(TutorialDialog::isNeeded());
    TutorialDialog* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isShown());
    EXPECT_TRUE(saves()->getCannotTouchEveryThing());
    EXPECT_EQ(ads, std::vector<bool>{false});

    tap(100, 100);
    wait(0.1f);
    EXPECT_EQ(underClicks, 0) << "the rest of the app takes no touches while the tutorial is open";

    // A tap anywhere on the dialog turns one page; the OK button comes with the last one and stays there.
    for (int page = 2; page <= 5; ++page) {
        tap(kPageCentre.x, kPageCentre.y);
        wait(0.6f);
        const int expected = std::min(page, TutorialDialog::kPageCount);
        EXPECT_EQ(d->getPage(), expected);
        // The pages layer moves left by one page width per page: page 3 stands at -2 * kPageWidth.
        EXPECT_FLOAT_EQ(pagesX(d), -(expected - 1) * TutorialDialog::kPageWidth);
        char key[32];
        std::snprintf(key, sizeof key, "drawpic:tech_%02d", expected);
        EXPECT_EQ(d->getText()->getString(), data::messageText(key));
        EXPECT_EQ(d->getOkButton()->isVisible(), expected == 4) << expected;
    }
    EXPECT_EQ(d->getOkButton()->getOpacity(), 255);

    tap(kOk.x, kOk.y);
    // Two frames are enough for the completion callback but not for the close animation, so
    // touches must still be blocked and the ads still off.
    frames(2);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(saves()->getCannotTouchEveryThing()) << "blocked until the close animation has finished";
    EXPECT_EQ(ads, std::vector<bool>{false});
    wait(1.0f);
    EXPECT_FALSE(d->isShowing());
    EXPECT_FALSE(saves()->getCannotTouchEveryThing());
    EXPECT_EQ(ads, (std::vector<bool>{false, true}));
    tap(100, 100);
    wait(0.1f);
    EXPECT_EQ(underClicks, 1);

    restartApp();
    EXPECT_FALSE(TutorialDialog::isNeeded()) << "a new run reads the tutorial as seen";
}

TEST_F(TutorialDialogTest, DragsSnapToAPageAndStopShortOfEitherEnd) {
    struct Case {
        const char* what;
        int startPage;
        float dx;
        float seconds;
        int page;
    };
    // The 80-unit swipe is shorter than the 200-unit drag that stays, so it turns by speed: 800
    // units a second against about 333.
    const Case cases[] = {
        {"slow drag of 200 to the left stays", 1, -200, 0.6f, 1},
        {"slow drag of 300 to the left turns", 1, -300, 0.6f, 2},
        {"slow drag of 300 to the right goes back", 3, 300, 0.6f, 2},
        {"quick swipe to the left turns", 2, -80, 0.1f, 3},
        {"quick swipe to the right on page 1 stays", 1, 80, 0.1f, 1},
        {"quick swipe to the left on page 4 stays", 4, -80, 0.1f, 4},
    };
    TutorialDialog* d = open();
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts over from page 1; startPage 3 then takes two gotoNextPage() calls.
        d->updateData();
        for (int p = 1; p < c.startPage; ++p) {
            d->gotoNextPage();
        }
        d->resumeCurPage();
        wait(0.6f);
        ASSERT_EQ(d->getPage(), c.startPage);
        drag(kPageCentre, {kPageCentre.x + c.dx, kPageCentre.y}, c.seconds);
        wait(0.6f);
        EXPECT_EQ(d->getPage(), c.page);
        EXPECT_FLOAT_EQ(pagesX(d), -(c.page - 1) * TutorialDialog::kPageWidth);
        EXPECT_FALSE(d->isAnimating());
    }

    // Past the first page the pages follow the finger by at most 128 and spring back.
    d->updateData();
    d->resumeCurPage();
    wait(0.6f);
    press(kPageCentre.x - 100, kPageCentre.y);
    for (int i = 1; i <= 30; ++i) {
        // The finger travels 600 units in 30 steps, far more than the limit, so the pages must
        // have stopped following it.
        move(kPageCentre.x - 100 + 20 * i, kPageCentre.y);
        frames(1);
    }
    EXPECT_FLOAT_EQ(pagesX(d), TutorialDialog::kOverdrag);
    release(kPageCentre.x + 500, kPageCentre.y);
    frames(3);
    EXPECT_TRUE(d->isAnimating());
    tap(kPageCentre.x, kPageCentre.y);  // refused while snapping
    wait(0.6f);
    EXPECT_EQ(d->getPage(), 1);
    EXPECT_FLOAT_EQ(pagesX(d), 0);
    // Paging and springing back do not mark the tutorial as seen; closing it does.
    EXPECT_TRUE(TutorialDialog::isNeeded());

    // Closing early, on page 2, counts as seen too.
    tap(kPageCentre.x, kPageCentre.y);
    wait(0.6f);
    ASSERT_EQ(d->getPage(), 2);
    tap(kBack.x, kBack.y);
    wait(1.0f);
    EXPECT_FALSE(d->isShowing());
    EXPECT_FALSE(TutorialDialog::isNeeded());
    EXPECT_EQ(completed, 1);
}

}  // namespace
}  // namespace dialogtest
