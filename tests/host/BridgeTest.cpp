// The bridge as the game sees it, through the scripted host: what each call-out sends, how answers are read, and
// when the pending callback runs.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/EventListener.h"
#include "engine/director/Scheduler.h"
#include "engine/scene/Scene.h"
#include "framework/utils/KZUtils.h"
#include "host/ScriptedHost.h"
#include "support/TestSupport.h"

namespace {

using framework::KZUtils;
using host::ScriptedHost;
using Kind = ScriptedHost::Kind;

// Connects KZUtils to a scripted host for one test. The bridge, the director and its scheduler are
// shared by the process, so what a test registers or changes there is undone in TearDown.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        KZUtils::setHost(&host_);
        KZUtils::resetBridge();
        // AnswersAreReadDefensively leaves the ads switched off, so the switch is put back before
        // every test.
        KZUtils::setAdsSwitchedOff(false);
    }
    void TearDown() override {
        // The listeners write into heard_, which dies with the fixture, so they have to leave the
        // shared dispatcher before that.
        for (engine::EventListenerCustom* listener : listeners_) {
            dispatcher().removeEventListener(listener);
        }
        KZUtils::resetBridge();
        // host_ is a member of the fixture, so the bridge must let go of its address before it is
        // destroyed.
        KZUtils::setHost(nullptr);
        // Type 119 stops the animation; starting it here keeps a test that fails half way from
        // leaving the director stopped for the next one.
        engine::Director::getInstance()->startAnimation();
    }

    static engine::EventDispatcher& dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }
    /// One frame's scheduler step of dt seconds. A call made between two of them belongs to the frame of the next
    /// one: that step counts no time for what the call scheduled (the engine's rule for timers), so "the next
    /// tick" after an answer is the step after that.
    static void tick(float dt = 1.0f / 60) {
        engine::Scheduler& scheduler = engine::Director::getInstance()->getScheduler();
        scheduler.update(dt);
        scheduler.finishFrame();
    }
    /// Records every broadcast of the event as its text.
    std::vector<std::string>& listen(const std::string& name) {
        // The listener keeps a reference to this entry. A std::map does not move its entries when
        // others are added, so the reference and the one returned stay valid over further listen
        // calls.
        auto& texts = heard_[name];
        listeners_.push_back(dispatcher().addCustomEventListener(
            name, [&texts](engine::EventCustom* e) { texts.push_back(e->getUserText()); }));
        return texts;
    }

    ScriptedHost host_;
    std::map<std::string, std::vector<std::string>> heard_;
    std::vector<engine::EventListenerCustom*> listeners_;
};

// One delivery to the pending callback, as the tests record it.
struct Answer {
    int code = 0;
    std::string text;
};

// Every call-out: what reaches the host, with which code and text.
TEST_F(BridgeTest, EveryCallOutSendsItsCodeAndText) {
    const auto noop = [](int, const std::string&) {};
    // One row of the table: the call to make and the single call-out it must cause. The type
    // counts only for Kind::Callback; the other rows carry 0, which is not compared.
    struct Case {
        const char* what;
        std::function<void()> call;
        Kind kind;
        int type;
        int code;
        std::string text;
    };
    // Each flag becomes "1" or "0" in order, between the first text and the last: "t|1|0|1|0|0|R".
    const bool flags[5] = {true, false, true, false, false};
    // The parts are joined by "|" or by ",", depending on the call-out, and empty parts are not
    // treated alike. sendEMail keeps its empty last part as a trailing "|", while an untitled
    // message shrinks to "M" and an empty third button disappears. richSharePhoto sends code 8
    // like sharePhoto, with an empty first part and without its link and tag. The delay 61200 goes
    // out with six decimals.
    const std::vector<Case> cases = {
        {"openURL", [] { KZUtils::openURL("https://example.org/a?b=1"); }, Kind::Void, 0, 1,
         "https://example.org/a?b=1"},
        {"sendEMail", [] { KZUtils::sendEMail("a@b.org", "Hi", "Body", ""); }, Kind::Void, 0, 2, "a@b.org|Hi|Body|"},
        {"showMessageYesNo", [&] { KZUtils::showMessageYesNo(44, "T", "M", noop); }, Kind::Callback, 44, 3, "T|M"},
        {"showMessageYesNo untitled", [&] { KZUtils::showMessageYesNo(44, "", "M", noop); }, Kind::Callback, 44, 3,
         "M"},
        {"showMessage", [&] { KZUtils::showMessage("T", "M", noop); }, Kind::Callback, -1, 7, "T|M"},
        {"showMessage3Button", [&] { KZUtils::showMessage3Button("T", "M", "Install", "Later", "", 100, noop); },
         Kind::Callback, 100, 27, "T|M|Install|Later"},
        {"sharePhoto", [] { KZUtils::sharePhoto("x", "/w/share.png", "Look"); }, Kind::Void, 0, 8,
         "x|/w/share.png|Look"},
        {"richSharePhoto", [] { KZUtils::richSharePhoto("/w/share.png", "Look", "https://l", "#tag"); }, Kind::Void, 0,
         8, "|/w/share.png|Look"},
        {"getSystemAlbumFolder", [] { KZUtils::getSystemAlbumFolder("pic"); }, Kind::RetString, 0, 5, "pic"},
        {"getAppVersion", [] { KZUtils::getAppVersion(); }, Kind::RetString, 0, 18, ""},
        {"updateMoreGameData", [] { KZUtils::updateMoreGameData("e", true, "app7"); }, Kind::Void, 0, 21, "e,1,app7"},
        {"checkRatingOnStartup", [] { KZUtils::checkRatingOnStartup("", "", "https://s", false); }, Kind::Void, 0, 22,
         ",,https://s,0"},
        {"firstTimeRating", [] { KZUtils::firstTimeRating("a", "b", "c", true); }, Kind::Void, 0, 22, "a,b,c,1"},
        {"promptForRating", [] { KZUtils::promptForRating("a", "b", "c", false); }, Kind::Void, 0, 23, "a,b,c,0"},
        {"album", [&] { KZUtils::selectPhotoFromDeviceAlbum(4012, noop, false); }, Kind::Callback, 4012, 30,
         "|0|0|0|0|0|OPEN_ALBUM,0"},
        {"camera", [&] { KZUtils::selectPhotoFromDeviceCamera(4011, noop, true); }, Kind::Callback, 4011, 30,
         "|0|0|0|0|0|OPEN_CAMERA,1"},
        {"showARCamera", [&] { KZUtils::showARCamera(9, noop, "t", flags, "R"); }, Kind::Callback, 9, 30,
         "t|1|0|1|0|0|R"},
        {"getTempFolderPath", [] { KZUtils::getTempFolderPath(); }, Kind::RetString, 0, 40, ""},
        {"clearAllLocalNotifications", [] { KZUtils::clearAllLocalNotifications(); }, Kind::Void, 0, 49, ""},
        {"addLocalNotification", [] { KZUtils::addLocalNotification("Come back", 61200, false, "sound:notifi.mp3"); },
         Kind::Void, 0, 50, "Come back|61200.000000|0|sound:notifi.mp3"},
        {"isNetworkAvailable", [] { KZUtils::isNetworkAvailable(); }, Kind::RetString, 0, 64, ""},
        {"isWifiAvailable", [] { KZUtils::isWifiAvailable(); }, Kind::RetString, 0, 104, ""},
        {"isMoreGameEnabled", [] { KZUtils::isMoreGameEnabled(); }, Kind::RetString, 0, 79, ""},
        {"getSystemUptime", [] { KZUtils::getSystemUptime(); }, Kind::RetString, 0, 80, ""},
        {"setMoreGameEventCallbackEnabled", [] { KZUtils::setMoreGameEventCallbackEnabled(); }, Kind::Void, 0, 89, ""},
        {"playVideo",
         [&] { KZUtils::playVideo("v.mp4", "x", engine::Rect(1, 2, 3, 4), engine::Rect(5, 6, 7, 8), noop); },
         Kind::Callback, 0, 90, "v.mp4|x|1,2,3,4|5,6,7,8"},
        {"getOSName", [] { KZUtils::getOSName(); }, Kind::RetString, 0, 106, ""},
        {"getDeviceClass", [] { KZUtils::getDeviceClass(); }, Kind::RetString, 0, 107, ""},
        {"getInstallInfo", [] { KZUtils::getInstallInfo(); }, Kind::RetString, 0, 111, ""},
        {"playVibrateEffect", [] { KZUtils::playVibrateEffect(); }, Kind::Void, 0, 117, ""},
        {"registerLocalNotification", [] { KZUtils::registerLocalNotification(); }, Kind::Void, 0, 123, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_.clearCalls();
        c.call();
        // Asserted and not just expected, because the next line takes the first call.
        ASSERT_EQ(host_.calls().size(), 1u);
        const ScriptedHost::Call& call = host_.calls()[0];
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_EQ(call.code, c.code);
        EXPECT_EQ(call.text, c.text);
        if (c.kind == Kind::Callback) {
            EXPECT_EQ(call.type, c.type);
            // The bridge also remembers the type of its latest callback call-out, and it has to be
            // the one the host was given.
            EXPECT_EQ(KZUtils::getLastActionCallbackType(), c.type);
        }
    }

    // Calls that send more than one call-out.
    host_.clearCalls();
    KZUtils::addImageToSystemAlbum("/p/a.png");
    ASSERT_EQ(host_.calls().size(), 2u);
    // The order matters: the image path goes out with code 17 first, then code 34 follows with no
    // text.
    EXPECT_EQ(host_.calls()[0].code, 17);
    EXPECT_EQ(host_.calls()[0].text, "/p/a.png");
    EXPECT_EQ(host_.calls()[1].code, 34);
    EXPECT_EQ(host_.calls()[1].text, "");

    // An empty app id and the placeholder "debug_appid" are treated alike: an error message goes
    // out as code 7, and the update with code 21 is sent all the same.
    for (const char* appId : {"", "debug_appid"}) {
        host_.clearCalls();
        KZUtils::updateMoreGameData("", true, appId);
        ASSERT_EQ(host_.calls().size(), 2u);
        EXPECT_EQ(host_.calls()[0].code, 7);
        EXPECT_EQ(host_.calls()[0].text, "ERROR|please set APPID");
        EXPECT_EQ(host_.calls()[1].code, 21);
    }

    // The device id falls back to 112 when 105 says nothing.
    host_.clearCalls();
    // Nothing is queued for 105, so the scripted host answers it with an empty text and the bridge
    // goes on to 112.
    host_.queueAnswer(112, "id-112");
    EXPECT_EQ(KZUtils::getDeviceId(), "id-112");
    ASSERT_EQ(host_.calls().size(), 2u);
    EXPECT_EQ(host_.calls()[0].code, 105);
    EXPECT_EQ(host_.calls()[1].code, 112);
    host_.clearCalls();
    host_.queueAnswer(105, "id-105");
    EXPECT_EQ(KZUtils::getDeviceId(), "id-105");
    // A non-empty answer to 105 ends the search, so 112 is not asked.
    EXPECT_EQ(host_.calls().size(), 1u);
}

// Store name, channel and device type are asked until the host gives a non-empty answer, then kept.
TEST_F(BridgeTest, FactsAreKeptAfterTheFirstNonEmptyAnswer) {
    // A host code and the getter that asks for it. The getters share one rule, so one loop covers
    // them.
    struct Case {
        int code;
        std::function<std::string()> get;
    };
    const Case cases[] = {{78, [] { return KZUtils::getPlatformStoreName(); }},
                          {126, [] { return KZUtils::getOrvaneChannel(); }},
                          {33, [] { return KZUtils::getDeviceType(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Nothing is queued yet, so the answer is empty; it must not be kept, or the next call
        // would never reach the host.
        EXPECT_EQ(c.get(), "");
        host_.queueAnswer(c.code, "HUAWEI");
        // Stays in the queue: if the third call asked the host again, it would get this text
        // instead of the kept one.
        host_.queueAnswer(c.code, "OTHER");
        EXPECT_EQ(c.get(), "HUAWEI");
        EXPECT_EQ(c.get(), "HUAWEI");
        // Three calls to the getter but two questions: the empty answer, then the one that was
        // kept.
        EXPECT_EQ(host_.callsWithCode(c.code).size(), 2u);
    }
    // No channel is passed here; the suffix comes from the HUAWEI answer kept by the loop above.
    EXPECT_EQ(KZUtils::getFullPackageName("org.game"), "org.game.huawei");
    EXPECT_EQ(KZUtils::getFullPackageName("org.game.huawei"), "org.game.huawei");
}

TEST_F(BridgeTest, AnswersAreReadDefensively) {
    // Answers for one code are handed out in the order they were queued, so the first check below
    // reads "Y" and the second "y".
    host_.queueAnswer(64, "Y");
    host_.queueAnswer(64, "y");
    host_.queueAnswer(104, "Y");
    EXPECT_TRUE(KZUtils::isNetworkAvailable());
    // Only a capital "Y" means yes; "y" is a no.
    EXPECT_FALSE(KZUtils::isNetworkAvailable());
    EXPECT_TRUE(KZUtils::isWifiAvailable());
    // No answer is left for 104, and the empty text reads as no.
    EXPECT_FALSE(KZUtils::isWifiAvailable());

    // Blanks around the number are accepted, but the rest has to be a number as a whole: "12x"
    // gives 0, not 12. The 20-digit text is beyond the range of int64 and gives 0 instead of a
    // clamped or wrapped value.
    const std::pair<const char*, std::int64_t> uptimes[] = {
        {"", 0}, {"3600", 3600}, {" 42 ", 42}, {"12x", 0}, {"abc", 0}, {"-", 0}, {"99999999999999999999", 0},
    };
    for (const auto& [text, expected] : uptimes) {
        SCOPED_TRACE(text);
        host_.queueAnswer(80, text);
        EXPECT_EQ(KZUtils::getSystemUptime(), expected);
    }

    // Missing "|" parts and pieces that are no numbers read as empty, i.e. 0.
    const struct {
        const char* text;
        float width, height;
    } sizes[] = {{"320|50", 320, 50}, {"320", 320, 0}, {"|50", 0, 50},  {"a|b", 0, 0},
                 {"", 0, 0},          {"|", 0, 0},     {"-5|7|9", 0, 7}};
    // In "-5|7|9" the negative width becomes 0, the height is 7 and the third part is ignored.
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.text);
        host_.queueAnswer(53, s.text);
        // The argument is the host code to ask, which is why the answer was queued under 53.
        const engine::Size size = KZUtils::getAdsSize(53);
        EXPECT_EQ(size.width, s.width);
        EXPECT_EQ(size.height, s.height);
    }
    // An index past the last part is answered with an empty text, the same as a part that is
    // present but empty, so callers cannot tell the two apart.
    EXPECT_EQ(KZUtils::answerPart("a|b", 5), "");
    EXPECT_EQ(KZUtils::answerPart("a||c", 1), "");
    EXPECT_EQ(KZUtils::answerPart("a||c", 2), "c");

    // Without a host every call-out does nothing and text call-outs answer "".
    KZUtils::setHost(nullptr);
    bool called = false;
    KZUtils::showMessage("T", "M", [&](int, const std::string&) { called = true; });
    EXPECT_EQ(KZUtils::getAppVersion(), "");
    EXPECT_EQ(KZUtils::getSystemUptime(), 0);
    KZUtils::openURL("https://x");
    tick();
    EXPECT_FALSE(called);
    // Code 39 is the exception to the empty answer: without a host the bridge answers it from its
    // own ads switch, "0" while ads are on and "1" once they are switched off.
    EXPECT_EQ(KZUtils::javaActionRetString(39), "0");
    KZUtils::setAdsSwitchedOff(true);
    EXPECT_EQ(KZUtils::javaActionRetString(39), "1");
    EXPECT_EQ(KZUtils::javaActionRetString(40), "");
}

// A host that answers at once, from inside the call-out: the callback still waits for the next tick.
TEST_F(BridgeTest, PendingCallbackRunsAtTheNextTickNeverInsideTheEntryPoint) {
    std::vector<Answer> answers;
    auto record = [&](int code, const std::string& text) { answers.push_back({code, text}); };

    // Queued before the call, because the scripted host replies from inside the call-out with code
    // 30.
    host_.queueReply(30, "/photos/pick.png");
    KZUtils::selectPhotoFromDeviceAlbum(4012, record, false);
    EXPECT_TRUE(answers.empty()) << "called inside the call-out";
    // This step belongs to the frame of the call and counts no time, so the answer is delivered by
    // the step after it.
    tick();
    EXPECT_TRUE(answers.empty()) << "called in the frame the answer came in";
    tick();
    ASSERT_EQ(answers.size(), 1u);
    // The callback gets the type passed to the call, 4012, and not the call-out code 30.
    EXPECT_EQ(answers[0].code, 4012);
    EXPECT_EQ(answers[0].text, "/photos/pick.png");
    tick();
    EXPECT_EQ(answers.size(), 1u) << "delivered once per answer";

    // The pending callback stays set: a later answer reaches it too, again only at the next tick.
    KZUtils::cppcallback(4012, "/photos/second.png", 4012);
    // cppcallback only stores the answer and returns; the callback is left to the scheduler.
    EXPECT_EQ(answers.size(), 1u);
    tick();
    tick();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].text, "/photos/second.png");

    // Two answers before a tick: the later wins, delivered once.
    KZUtils::cppcallback(1, "a", 1);
    KZUtils::cppcallback(2, "b", 2);
    tick();
    tick();
    // There is one slot for an undelivered answer, so the count goes from 2 to 3 and not to 4, and
    // "a" is lost.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2].code, 2);
    EXPECT_EQ(answers[2].text, "b");

    // A later call-out replaces the pending callback, also for an answer already on its way.
    std::vector<Answer> others;
    KZUtils::cppcallback(5, "late", 5);
    // No reply is queued for this call-out, so the only answer on its way is "late", stored before
    // the callback was replaced. It goes to the callback that is set at delivery, not to the one
    // that was set when it arrived.
    KZUtils::showMessageYesNo(77, "", "Sure?", [&](int code, const std::string& text) {
        others.push_back({code, text});
    });
    tick();
    tick();
    // The replaced callback hears nothing more.
    EXPECT_EQ(answers.size(), 3u);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].text, "late");

    // A call-out without a callback leaves the pending one alone; clearing it drops answers.
    KZUtils::openURL("https://x");
    KZUtils::cppcallback(77, "1", 77);
    tick();
    tick();
    // The showMessageYesNo callback survived openURL and gets its second answer.
    EXPECT_EQ(others.size(), 2u);
    KZUtils::clearActionCallback();
    KZUtils::cppcallback(77, "1", 77);
    tick();
    tick();
    // Still 2: with the callback cleared, the new answer is dropped and not kept for a later
    // callback.
    EXPECT_EQ(others.size(), 2u);
}

// The callback may send the next request, answered at once by the host: inside a scheduler step, so that answer
// comes at the very next step.
TEST_F(BridgeTest, AnswerToARequestMadeInsideTheCallbackWaitsForTheFollowingTick) {
    std::vector<std::string> seen;
    // A named std::function, captured by reference, so that the callback can pass itself to the
    // next request. It has to live until the last tick of the test.
    std::function<void(int, const std::string&)> again = [&](int, const std::string& text) {
        seen.push_back(text);
        // Asks again only after the first answer; otherwise each answer would start another
        // request without end.
        if (seen.size() == 1) {
            host_.queueReply(3, "0");
            KZUtils::showMessageYesNo(12, "", "Again?", again);
        }
    };
    host_.queueReply(3, "1");
    KZUtils::showMessageYesNo(12, "", "Start?", again);
    // The first step is the frame of the call, the second delivers "1" and, from within it, sends
    // the second request.
    tick();
    tick();
    ASSERT_EQ(seen, std::vector<std::string>{"1"});
    // One step is enough here: the second request was made during a step, so no uncounted frame
    // comes in between.
    tick();
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "0"}));
}

// The callback types the bridge handles itself never reach the pending callback.
TEST_F(BridgeTest, HandledCallbackTypes) {
    int pendingCalls = 0;
    // Set before the handled types arrive, so that one passed on by mistake would show up in
    // pendingCalls.
    KZUtils::showMessage("", "x", [&](int, const std::string&) { ++pendingCalls; });

    // Type 56: "name,value" broadcast at once; without a name nothing.
    auto& custom = listen("MyEvent");
    KZUtils::cppcallback(0, "MyEvent,42,more", 56);
    KZUtils::cppcallback(0, ",value", 56);
    KZUtils::cppcallback(0, "MyEvent", 56);
    // The text is split at the first comma only, so the value is "42,more". The calls with an
    // empty name and without a comma broadcast nothing.
    EXPECT_EQ(custom, std::vector<std::string>{"42,more"});
    KZUtils::cppcallback(0, "MyEvent,", 56);
    // A name with nothing after its comma is still broadcast, with an empty value; it is the comma
    // that decides.
    EXPECT_EQ(custom.size(), 2u);
    EXPECT_EQ(custom[1], "");

    // Code 15 (any type) is a memory warning.
    KZUtils::cppcallback(15, "", 3);

    // Broadcasts 0.1 s later.
    auto& moreGame = listen("qmMoreGameEvent");
    auto& started = listen("qmInterstitialStartedNotif");
    auto& interrupted = listen(KZUtils::kInterruptionEvent);
    auto& closed = listen("qmInterstitialClosedNotif");
    auto& failed = listen("qmInterstitialFailNotif");
    auto& clicked = listen("qmAdsClick");
    auto& offerwall = listen("qmOfferwallNotifi");
    // Types 68, 69 and 70 share one event and differ only in its text: "show", "close" and
    // "selected".
    KZUtils::cppcallback(0, "", 68);
    KZUtils::cppcallback(0, "", 69);
    KZUtils::cppcallback(0, "", 70);
    // Type 119 sends its text to two events, the started one and the interruption event, but those
    // follow 0.1 s later; the stop of the animation is immediate.
    KZUtils::cppcallback(0, "full", 119);
    EXPECT_FALSE(engine::Director::getInstance()->isAnimating());
    KZUtils::cppcallback(0, "done", 120);
    // Type 120 starts the animation again at once, also without waiting for its broadcast.
    EXPECT_TRUE(engine::Director::getInstance()->isAnimating());
    KZUtils::cppcallback(0, "f", 121);
    KZUtils::cppcallback(0, "c", 122);
    // This event carries the code, 31, as its text; the "o" is not passed on.
    KZUtils::cppcallback(31, "o", 91);
    KZUtils::cppcallback(0, "", 94);
    KZUtils::cppcallback(0, "", 95);
    KZUtils::cppcallback(0, "", 76);
    // Steps of 0.06 s keep the 0.1 s limit between two of them: the first counts nothing, the
    // second makes 0.06 and the third 0.12, so the broadcasts are due only at the third.
    tick(0.06f);  // the frame they came in
    tick(0.06f);
    EXPECT_TRUE(moreGame.empty());
    EXPECT_TRUE(started.empty());
    tick(0.06f);
    // Broadcasts that fall due in the same step keep the order in which they were requested.
    EXPECT_EQ(moreGame, (std::vector<std::string>{"show", "close", "selected"}));
    EXPECT_EQ(started, std::vector<std::string>{"full"});
    EXPECT_EQ(interrupted, std::vector<std::string>{"full"});
    EXPECT_EQ(closed, std::vector<std::string>{"done"});
    EXPECT_EQ(failed, std::vector<std::string>{"f"});
    EXPECT_EQ(clicked, std::vector<std::string>{"c"});
    EXPECT_EQ(offerwall, std::vector<std::string>{"31"});
    // One more step, so that an answer wrongly stored for the pending callback would have been
    // delivered before the count is checked.
    tick();
    EXPECT_EQ(pendingCalls, 0);

    // Any other type reaches it.
    KZUtils::cppcallback(-1, "1", 7);
    tick();
    tick();
    EXPECT_EQ(pendingCalls, 1);
}

TEST_F(BridgeTest, TypeSixteenEndsTheApp) {
    engine::Director* director = engine::Director::getInstance();
    director->runWithScene(engine::Scene::create());
    // The scene has to be running first, since the test recognises the end of the app by its
    // disappearance.
    director->mainLoop(0.0f);
    ASSERT_NE(director->getRunningScene(), nullptr);
    KZUtils::cppcallback(0, "", 16);
    // Checked without another frame: the scene is already gone when cppcallback returns.
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

TEST_F(BridgeTest, DelayedCallsRunOnceAfterTheirDelay) {
    std::vector<float> calls;
    KZUtils::delayExecute(0.25f, [&](float elapsed) { calls.push_back(elapsed); });
    // Even a delay of 0 does not run inside delayExecute; it waits for the first step that counts
    // time.
    KZUtils::delayExecute(0.0f, [&](float) { calls.push_back(-1.0f); });
    tick(0.1f);  // the frame they were asked for in counts no time
    EXPECT_TRUE(calls.empty());
    tick(0.1f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], -1.0f);
    tick(0.1f);
    EXPECT_EQ(calls.size(), 1u);
    tick(0.1f);
    ASSERT_EQ(calls.size(), 2u);
    // The steps add up to 0.1, 0.2 and 0.3, and 0.3 is the first sum to reach 0.25. The callback
    // receives the time that really passed, not the delay asked for, and the tolerance covers the
    // float sum.
    EXPECT_NEAR(calls[1], 0.3f, 1e-4);
    tick(1.0f);
    // A step far longer than either delay brings nothing more, so neither call repeats.
    EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
