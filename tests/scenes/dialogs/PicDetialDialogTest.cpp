/*
 * Drives the picture detail dialog with taps at screen points and checks both what it shows and
 * what it leaves in the player's saved data. The fixture gives one picture a finished work on disk
 * and in the lists, opens the dialog with callbacks that log into a shared list, and can take a
 * snapshot of the saved state. Tests compare snapshots before and after an action, and again after
 * the settings are closed and reopened. Timing matters throughout, because the dialog refuses
 * confirmation taps while its buttons glide, so most taps follow a wait.
 */
#include <map>

#include "DialogTestSupport.h"
#include "data/MessageText.h"
#include "engine/scene/Label.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZSprite.h"
#include "framework/touch/FrameworkTestSupport.h"
#include "scenes/GameUtils.h"
#include "scenes/dialogs/PicDetialDialog.h"
#include "scenes/dialogs/PictureActions.h"

namespace dialogtest {
namespace {

using data::GameSaveData;
using scenes::DetailPicture;
using scenes::GameUtils;
using scenes::PicDetialDialog;
using scenes::PictureActions;

// The layout is 680 x 1000, centred on the 768 x 1663 window; the points below are its buttons on the screen.
constexpr float kLeft = 44, kBottom = 331.5f;
// Each point is a position inside the layout shifted by the layout's lower left corner: kClear is
// (200, 260) in the layout and (244, 591.5) on the screen.
const engine::Vec2 kBack{kLeft + 60, kBottom + 940};
const engine::Vec2 kClear{kLeft + 200, kBottom + 260}, kDelete{kLeft + 480, kBottom + 260};
const engine::Vec2 kShare{kLeft + 200, kBottom + 110}, kContinue{kLeft + 480, kBottom + 110};
// The confirmation buttons are tapped at the same points as share and continue, so the dialog's
// mode decides which button a tap reaches.
const engine::Vec2 kYes = kShare, kNo = kContinue;

const std::string kName = "Fashion/pic_03";
const std::string kOther = "Animals/pic_01";

/// What the player's progress on the two pictures looks like, as a restarted app would read it.
struct Saved {
    std::string works, imports, started, done;
    // Kept apart from the done list: deleting the picture clears this flag while its name stays in
    // that list.
    bool doneFlag = false;
    std::string playTime, lb2;
    bool thumbnail = false, state = false;
    // Compares every field, so one EXPECT_EQ on two snapshots also catches a change in something
    // the action should have left alone.
    bool operator==(const Saved&) const = default;
};
// Lets GoogleTest print both snapshots field by field when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Saved& s) {
    return out << "works=" << s.works << " imports=" << s.imports << " started=" << s.started << " done=" << s.done
               << " doneFlag=" << s.doneFlag << " playTime=" << s.playTime << " lb2=" << s.lb2
               << " thumbnail=" << s.thumbnail << " state=" << s.state;
}

class PicDetialDialogTest : public DialogTest {
protected:
    // The skip check is repeated here because a return in the base SetUp ends only that function;
    // without it the writes below would run with no player folder set up.
    void SetUp() override {
        DialogTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // A finished work of the player's and one more in the list.
        frameworktest::writeSolidPng(writable + "thumb.png", 8, 8, {200, 40, 40, 255});
        writePlayerFile("picture/" + kName + ".png", testsupport::readFile(writable + "thumb.png"));
        writePlayerFile("pictureData/" + kName + ".qm2", "ver7 coloured");
        auto* s = saves();
        ASSERT_TRUE(s->putNameFirstInList(GameSaveData::kWorksName, kOther));
        // Added last so that it heads the list; taking it out again must leave exactly kOther,
        // which the expected states rely on.
        ASSERT_TRUE(s->putNameFirstInList(GameSaveData::kWorksName, kName));
        ASSERT_TRUE(s->addWorkStart(kName));
        ASSERT_TRUE(s->addWorkDone(kName));
        ASSERT_TRUE(s->setWorkDoneForKey(kName, true));
        ASSERT_TRUE(s->setWorkPlayTimeAndCount(kName, 42.0f, 3));
    }

    // Reads the four lists as raw strings from the settings store, and the rest through the game's
    // own lookups and the player's folder. The values fill Saved by position, so their order must
    // follow its declaration.
    Saved saved() {
        auto* settings = engine::SettingsStore::getInstance();
        return {settings->getStringForKey(GameSaveData::kWorksName),
                settings->getStringForKey(GameSaveData::kImportsName),
                settings->getStringForKey(GameSaveData::kWorksStartName),
                settings->getStringForKey(GameSaveData::kWorksDoneName),
                saves()->getWorkDoneForKey(kName),
                saves()->getWorkPlayTime(kName),
                GameUtils::getLb2FilePath(kName),
                playerFileExists("picture/" + kName + ".png"),
                playerFileExists("pictureData/" + kName + ".qm2")};
    }

    /// The dialog as the main scene wires it: the picture's data changes through PictureActions, every callback
    /// counted.
    PicDetialDialog* open(const DetailPicture& picture) {
        // The callbacks are in place before the dialog shows, and the wait lets the opening
        // finish, so callers get a dialog ready for taps. Returns null when the dialog can't be
        // built, which callers assert on first.
        PicDetialDialog* d = PicDetialDialog::create(picture);
        if (d == nullptr) {
            return nullptr;
        }
        d->setContinueCallBack([this](const DetailPicture& p) { calls.push_back("continue " + p.name); });
        d->setShareCallBack([this](const DetailPicture& p) { calls.push_back("share " + p.iconFile); });
        d->setClearCallBack([this](const DetailPicture& p) {
            calls.push_back("clear " + p.name);
            PictureActions::restartPicture(p.name);
        });
        d->setDeleteCallBack([this](const DetailPicture& p) {
            calls.push_back("delete " + p.name);
            PictureActions::deletePicture(p.name);
        });
        scene->addChild(d, 1000);
        d->show();
        wait(1.5f);
        return d;
    }
    // The path is looked up on each call, after SetUp has written the player's thumbnail, so it
    // names that copy and not the shipped picture.
    DetailPicture work() { return {kName, GameUtils::getPicFilePath(kName)}; }

    static engine::Node* child(PicDetialDialog* d, const char* name) { return d->getLayout()->getSubNode(name); }
    static bool visible(PicDetialDialog* d, const char* name) { return child(d, name)->isVisible(); }
    static std::string label(PicDetialDialog* d, const char* button) {
        return dynamic_cast<engine::Label*>(child(d, button)->getChildByName("text"))->getString();
    }
    /// Normal mode, as after updateData: both buttons in place and opaque, no panel, share and continue showing.
    static void expectNormal(PicDetialDialog* d) {
        EXPECT_EQ(d->getMode(), PicDetialDialog::kModeNormal);
        EXPECT_TRUE(visible(d, "ShareButton") && visible(d, "ContinueButton"));
        EXPECT_FALSE(visible(d, "Yes_Button") || visible(d, "No_Button"));
        EXPECT_FALSE(visible(d, "clear_confirm") || visible(d, "delete_confirm"));
        for (const char* name : {"clear", "delete"}) {
            engine::Node* n = child(d, name);
            EXPECT_TRUE(n->isVisible()) << name;
            EXPECT_EQ(n->getOpacity(), 255) << name;
            // These are positions inside the layout, without kLeft and kBottom. Checking them
            // along with the opacity catches a glide that stopped halfway.
            EXPECT_EQ(n->getPosition(), name[0] == 'c' ? engine::Vec2(200, 260) : engine::Vec2(480, 260)) << name;
        }
    }

    std::vector<std::string> calls;
};

// One row per confirmation: the button that opens it, the mode and panel it must lead to, and the
// message keys of its two answers.
struct ConfirmCase {
    const char* what;
    engine::Vec2 button;
    int mode;
    const char* panel;
    const char* yesKey;
    const char* noKey;
};
const ConfirmCase kConfirms[] = {
    {"start again", kClear, PicDetialDialog::kModeClear, "clear_confirm", "main:txt_startnew", "main:txt_cancel"},
    {"delete", kDelete, PicDetialDialog::kModeDelete, "delete_confirm", "main:txt_delete", "main:txt_keep"},
};

// Both confirmations run on the same dialog, one after the other, so the second also proves that
// cancelling the first left nothing behind.
TEST_F(PicDetialDialogTest, CancellingEitherConfirmationGlidesBackAndChangesNothing) {
    const Saved before = saved();
    PicDetialDialog* d = open(work());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isShown());
    expectNormal(d);
    for (const ConfirmCase& c : kConfirms) {
        SCOPED_TRACE(c.what);
        tap(c.button.x, c.button.y);
        wait(0.2f);
        EXPECT_EQ(d->getMode(), c.mode);
        EXPECT_TRUE(visible(d, "Yes_Button") && visible(d, "No_Button"));
        EXPECT_FALSE(visible(d, "ShareButton") || visible(d, "ContinueButton"));
        EXPECT_EQ(label(d, "Yes_Button"), data::messageText(c.yesKey));
        EXPECT_EQ(label(d, "No_Button"), data::messageText(c.noKey));
        // The check above uses the same lookup on both sides, so it can't tell a real text from a
        // key handed back; this one can.
        EXPECT_NE(label(d, "No_Button"), c.noKey) << "the text, not its key";
        tap(kNo.x, kNo.y);  // refused while the glide runs
        wait(1.0f);
        // Had the early tap counted as "no", the mode would be back to normal by now.
        EXPECT_EQ(d->getMode(), c.mode);
        EXPECT_TRUE(visible(d, c.panel));
        EXPECT_EQ(child(d, c.panel)->getChildByName("text")->getOpacity(), 255);

        tap(kNo.x, kNo.y);
        wait(1.0f);
        expectNormal(d);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(d->isShown());
    EXPECT_EQ(saved(), before);
    // The first comparison sees the open store; reopening the file shows that nothing different
    // was written to it either.
    restartApp();
    EXPECT_EQ(saved(), before);
}

TEST_F(PicDetialDialogTest, ConfirmedStartAgainAndDeleteLeaveTheStateAnAppRestartReadsBack) {
    const std::string shippedLb2 = "game/pictureData/" + kName + ".qm2";
    struct Case {
        const char* what;
        engine::Vec2 button;
        const char* call;
        Saved after;
    };
    const Saved before = saved();
    // Makes sure the player's copy is in use at the start; otherwise ending at the shipped file
    // would prove nothing.
    ASSERT_EQ(before.lb2, writable + "pictureData/" + kName + ".qm2");
    // Start again: out of the works list with its play time, so that the untouched state is read; started, done
    // and the done flag stay. Delete: the done flag goes and so do the player's copies.
    const Case cases[] = {
        {"start again", kClear, "clear ", {kOther, "", kName, kName, true, "0", shippedLb2, true, true}},
        {"delete", kDelete, "delete ", {kOther, "", kName, kName, false, "0", shippedLb2, false, false}},
    };
    // For "start again" the works list goes from both names to kOther alone and the play time from
    // 42 to "0". The state file still exists, yet the lookup now gives the shipped one, since the
    // picture is no longer among the works.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartApp();
        ASSERT_EQ(saved(), before);
        calls.clear();
        PicDetialDialog* d = open(work());
        ASSERT_NE(d, nullptr);
        tap(c.button.x, c.button.y);
        // The glide has to end first, as a tap on an answer is refused while it runs.
        wait(1.0f);
        tap(kYes.x, kYes.y);
        frames(2);
        // Comparing the whole list shows that the callback ran exactly once and that no other
        // callback ran.
        EXPECT_EQ(calls, std::vector<std::string>{c.call + kName});
        wait(1.0f);
        EXPECT_FALSE(d->isShowing());
        EXPECT_EQ(saved(), c.after);
        restartApp();
        EXPECT_EQ(saved(), c.after) << "after a restart";
        // A closed dialog stays in the scene and can be shown again, so it is taken out before the
        // next case opens its own.
        d->removeFromParent();

        // Back to the state the case started from.
        auto* s = saves();
        // Rebuilds only what the two actions change; the started and done lists survive both. The
        // names go in with kOther first to get the original order back, and the comparison at the
        // top of the next round checks the result.
        writePlayerFile("picture/" + kName + ".png", testsupport::readFile(writable + "thumb.png"));
        writePlayerFile("pictureData/" + kName + ".qm2", "ver7 coloured");
        s->putNameFirstInList(GameSaveData::kWorksName, kOther);
        s->putNameFirstInList(GameSaveData::kWorksName, kName);
        s->setWorkDoneForKey(kName, true);
        s->setWorkPlayTimeAndCount(kName, 42.0f, 3);
    }
}

TEST_F(PicDetialDialogTest, ContinueShareBackAndReuseForAnotherPicture) {
    PicDetialDialog* d = open(work());
    ASSERT_NE(d, nullptr);
    tap(kShare.x, kShare.y);
    wait(0.2f);
    EXPECT_EQ(calls, std::vector<std::string>{"share " + writable + "picture/" + kName + ".png"});
    EXPECT_TRUE(d->isShown()) << "share leaves the dialog open";
    tap(kContinue.x, kContinue.y);
    frames(2);
    EXPECT_EQ(calls.back(), "continue " + kName);
    wait(1.0f);
    EXPECT_FALSE(d->isShowing());

    // Reopened for another picture in the middle of a delete confirmation's glide, then closed with "back" during
    // another glide: normal mode with the new picture, and the close is immediate.
    d->show();
    wait(1.5f);
    tap(kDelete.x, kDelete.y);
    wait(0.4f);
    // Comes 0.4 s into the glide. The wait after it gives any animation that was not stopped time
    // to spoil the normal state checked next.
    d->updateData({kOther, GameUtils::getPicFilePath(kOther)});
    wait(1.0f);
    expectNormal(d);
    EXPECT_EQ(child(d, "delete_confirm")->getChildByName("icon")->getOpacity(), 0);
    auto* pic = dynamic_cast<framework::KZSprite*>(child(d, "picLayer")->getChildByName("pic"));
    // SetUp gives only kName a player's thumbnail, so this picture resolves to its shipped file.
    EXPECT_EQ(pic->getSpriteFileName(), "game/picture/" + kOther + ".png");
    const engine::Size area = child(d, "picLayer")->getChildByName("picArea")->getContentSize();
    // The longer scaled side must match the area's shorter side, so the picture fits whatever its
    // proportions: in an area of 400 by 300, a 600 by 500 picture would be drawn at half size, 300
    // by 250.
    EXPECT_NEAR(
        std::max(pic->getContentSize().width * pic->getScaleX(), pic->getContentSize().height * pic->getScaleY()),
        std::min(area.width, area.height), 0.5f)
        << "the picture fills its area";
    tap(kClear.x, kClear.y);
    wait(0.3f);
    tap(kBack.x, kBack.y);
    frames(2);
    EXPECT_FALSE(d->getContent()->isEnabled()) << "closing at once";
    wait(1.0f);
    EXPECT_FALSE(d->isShowing());
    // Only the earlier share and continue are logged; neither the abandoned confirmations nor
    // "back" may call anything.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(PicDetialDialogTest, PictureActionsKeepToThePlayersFolder) {
    // A name that would leave the folder touches nothing, not even the lists.
    testsupport::LogCapture log;
    // Placed where "picture/../victim.png" would lead, so a delete that followed the name would
    // remove this file.
    writePlayerFile("victim.png");
    saves()->putNameFirstInList(GameSaveData::kWorksName, "../victim");
    EXPECT_FALSE(PictureActions::deletePicture("../victim"));
    EXPECT_FALSE(PictureActions::restartPicture("/abs"));
    EXPECT_TRUE(playerFileExists("victim.png"));
    EXPECT_TRUE(saves()->isNameInList(GameSaveData::kWorksName, "../victim"));

    // An import goes with all its copies; a shipped picture keeps its shipped files.
    const std::string import = "Import/pic_2";
    // Five files belong to the import in three folders; the sixth belongs to a neighbour with a
    // similar name and must survive. Only their existence is checked, so the default content will
    // do.
    for (const std::string& f : {"picture/" + import + ".png", "pictureData/" + import + ".qm1",
                                 "pictureData/" + import + ".qm2", "importData/" + import + ".qm1",
                                 "importData/" + import + ".qm2", std::string("importData/Import/pic_3.qm1")}) {
        writePlayerFile(f);
    }
    saves()->putNameFirstInList(GameSaveData::kImportsName, "Import/pic_3");
    saves()->putNameFirstInList(GameSaveData::kImportsName, import);
    EXPECT_TRUE(PictureActions::deletePicture(import));
    // Tries all nine pairs of folder and extension, though only five were written, which keeps the
    // check simple.
    for (const char* f : {"picture/", "pictureData/", "importData/"}) {
        for (const char* ext : {".png", ".qm1", ".qm2"}) {
            EXPECT_FALSE(playerFileExists(f + import + ext)) << f << ext;
        }
    }
    EXPECT_TRUE(playerFileExists("importData/Import/pic_3.qm1"));
    EXPECT_EQ(engine::SettingsStore::getInstance()->getStringForKey(GameSaveData::kImportsName), "Import/pic_3");
    // The name also has a shipped picture, and the delete succeeds without touching it.
    EXPECT_TRUE(PictureActions::deletePicture(kName));
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist("game/picture/" + kName + ".png"));
}

}  // namespace
}  // namespace dialogtest
