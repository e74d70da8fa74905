/*
 * Runs the portal's time synchronisation over real HTTP, first against the content server and then
 * against a local server that misbehaves on purpose. The fixture replaces the bridge, so tests
 * move the uptime by hand, choose the message box's answer and record the offers and opened
 * addresses. A listener counts the sync announcements. Tests point the shared server address at a
 * running server, call the portal, then pump the main-thread queue, since answers are delivered
 * there.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "NetTestSupport.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/TimeSource.h"
#include "network/NetworkBridge.h"
#include "network/NetworkPortal.h"

using network::NetworkBridge;
using network::NetworkPortal;

namespace {

// The portal against a real content server, with the bridge's uptime and message box under the test's control.
class NetworkPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkBridge bridge;
        // The lambdas read the fixture's members at call time, so a test changes the uptime or the
        // answer by assigning to uptime_ or choice_.
        bridge.getSystemUptime = [this] { return uptime_; };
        bridge.showMessage3Button = [this](const NetworkBridge::InstallOffer& offer,
                                           std::function<void(const std::string&)> callback) {
            offers_.push_back(offer);
            // Answers inside the call itself, so an opened address is recorded before the portal's
            // call to the box returns.
            callback(choice_);
        };
        bridge.openURL = [this](const std::string& url) { opened_.push_back(url); };
        NetworkBridge::set(bridge);
        listener_ = engine::Director::getInstance()->getEventDispatcher().addCustomEventListener(
            "NotifiServerTimeSync", [this](engine::EventCustom*) { ++syncs_; });
    }
    // The listener captures the fixture, so it has to go before the fixture does; otherwise a
    // later announcement would write to a dead counter.
    void TearDown() override { engine::Director::getInstance()->getEventDispatcher().removeEventListener(listener_); }

    bool startServer(std::vector<std::string> flags) {
        if (!server_.start(game_.dir(), flags)) {
            return false;
        }
        // Set only after a successful start, because base() needs the port the server was given.
        network::NetworkHelper::s_server = server_.base();
        return true;
    }
    // Waits until every request sent so far is answered and delivered.
    void settle() {
        nettest::pumpUntil([] { return engine::HttpClient::getInstance()->pendingRequests() == 0; });
        // A little extra pumping runs what the last answer put on the queue, which matters to
        // tests that expect nothing to happen.
        nettest::pumpFor(0.02);
    }

    // Declared first and so destroyed last: the server process is stopped before the folder it was
    // started with is removed.
    nettest::GameFolders game_;
    nettest::ContentServer server_;
    std::int64_t uptime_ = 500;
    std::string choice_ = "1";
    int syncs_ = 0;
    std::vector<NetworkBridge::InstallOffer> offers_;
    std::vector<std::string> opened_;
    engine::EventListenerCustom* listener_ = nullptr;
};

// With the default choice "1" the offer is accepted, so one sync gives one announcement, one offer
// and one opened address.
TEST_F(NetworkPortalTest, SyncSetsTheClockAndOffersTheStoreUpdate) {
    ASSERT_TRUE(startServer({"--version", "1.3.0", "--type", "2", "--url", "https://store.example.org/app"}));
    NetworkPortal* portal = NetworkPortal::getInstance();
    // The device clock until a synchronisation succeeds.
    auto device =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(static_cast<double>(engine::TimeSource::current().nowSeconds()), static_cast<double>(device), 2);

    portal->syncWithServer(0, true);
    // Waiting for the offer rather than for the announcement means both can be checked afterwards.
    ASSERT_TRUE(nettest::pumpUntil([this] { return !offers_.empty(); }));
    EXPECT_EQ(syncs_, 1);
    std::int64_t synced = portal->getServerTime();
    EXPECT_NEAR(static_cast<double>(synced), static_cast<double>(device), 5);
    uptime_ += 60;
    // After a sync the time follows the bridge's uptime, not the device clock: moving uptime from
    // 500 to 560 moves the server time by exactly 60 although hardly any real time has passed.
    EXPECT_EQ(portal->getServerTime(), synced + 60);
    EXPECT_EQ(engine::TimeSource::current().nowSeconds(), synced + 60);  // what the catalogue reads

    ASSERT_EQ(offers_.size(), 1u);
    EXPECT_EQ(offers_[0].title, "New version");
    EXPECT_EQ(offers_[0].message, "A new version is ready.");
    EXPECT_EQ(offers_[0].button1, "Install");
    EXPECT_EQ(offers_[0].button2, "Later");
    EXPECT_EQ(offers_[0].button3, "");
    EXPECT_EQ(offers_[0].tag, 100);
    EXPECT_EQ(opened_, std::vector<std::string>{"https://store.example.org/app"});

    // Declining opens nothing.
    choice_ = "2";
    portal->syncWithServer(0, true);
    settle();
    // Accepting the first offer didn't change the stored version, so the same update is offered
    // again.
    EXPECT_EQ(offers_.size(), 2u);
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(NetworkPortalTest, NoOfferForTheSameVersionOrAnotherType) {
    ASSERT_TRUE(startServer({"--version", "1.2.7", "--type", "2", "--url", "u"}));
    // The stored version equals the one the server announces, which alone rules out the offer, as
    // the type is 2 just as in the test that gets one.
    engine::SettingsStore::getInstance()->setStringForKey("GAME_VERSION", "1.2.7");
    NetworkPortal::getInstance()->syncWithServer(0, true);
    ASSERT_TRUE(nettest::pumpUntil([this] { return syncs_ == 1; }));
    // The announcement may come before an offer would, so the queue is drained before the list is
    // taken as empty.
    settle();
    EXPECT_TRUE(offers_.empty());

    nettest::ContentServer other;
    // Here the version does differ, so it is type 1 that keeps the offer away.
    ASSERT_TRUE(other.start(game_.dir(), {"--version", "9.9.9", "--type", "1", "--url", "u"}));
    network::NetworkHelper::s_server = other.base();
    NetworkPortal::getInstance()->syncWithServer(0, true);
    ASSERT_TRUE(nettest::pumpUntil([this] { return syncs_ == 2; }));
    settle();
    EXPECT_TRUE(offers_.empty());
}

TEST_F(NetworkPortalTest, PeriodicSyncWaitsHalfAnHourOfUptime) {
    ASSERT_TRUE(startServer({}));
    NetworkPortal* portal = NetworkPortal::getInstance();
    uptime_ = 1000;
    portal->syncWithServer(0, true);
    // Checked before any pumping: the uptime is recorded when the request is sent, not when it is
    // answered.
    EXPECT_EQ(portal->getLastSyncUptime(), 1000);
    ASSERT_TRUE(nettest::pumpUntil([this] { return syncs_ == 1; }));

    // The 60-second timer drives the check; the engine's scheduler is stepped by hand.
    uptime_ = 2800;
    engine::Director::getInstance()->getScheduler().update(60.0f);
    engine::Director::getInstance()->getScheduler().finishFrame();
    // 2800 - 1000 is exactly 1800 seconds, which is not yet enough; the wait has to be exceeded.
    EXPECT_EQ(portal->getLastSyncUptime(), 1000);
    uptime_ = 2801;
    engine::Director::getInstance()->getScheduler().update(60.0f);
    engine::Director::getInstance()->getScheduler().finishFrame();
    // 2801 - 1000 = 1801 passes the limit, so the timer sends a request and records the new
    // uptime.
    EXPECT_EQ(portal->getLastSyncUptime(), 2801);
    ASSERT_TRUE(nettest::pumpUntil([this] { return syncs_ == 2; }));

    // A forced call always asks.
    uptime_ = 2802;
    portal->syncWithServer(0, true);
    // Only one second after the last sync, so the periodic rule would have refused this one.
    EXPECT_EQ(portal->getLastSyncUptime(), 2802);
    ASSERT_TRUE(nettest::pumpUntil([this] { return syncs_ == 3; }));
}

// Servers that fail in different ways: the clock stays the device clock, no sync is announced, and a line says why.
TEST_F(NetworkPortalTest, BrokenServersChangeNothing) {
    // Each failure has its own path prefix; the portal appends "/getatoken" to the server address,
    // so choosing a case is just a matter of changing that address.
    httplib::Server bad;
    std::atomic<bool> release{false};
    bad.Post("/garbage/getatoken", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("\x01\x02 not json {{{", "application/json");
    });
    bad.Post("/error/getatoken", [](const httplib::Request&, httplib::Response& res) {
        // The body looks like a success on purpose: the status has to be judged before the body.
        res.status = 500;
        res.set_content("{\"rt\":0,\"time\":5}", "application/json");
    });
    bad.Post("/fail/getatoken", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"rt\":7,\"msg\":\"maintenance\"}", "application/json");
    });
    bad.Post("/notime/getatoken", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"rt\":0,\"time\":\"soon\"}", "application/json");
    });
    bad.Post("/hang/getatoken", [&](const httplib::Request&, httplib::Response& res) {
        // Holds the answer for up to 500 x 10 ms = 5 s, well past the client's read timeout, but
        // lets go early once the test sets release.
        for (int i = 0; i < 500 && !release; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        res.set_content("{\"rt\":0,\"time\":5}", "application/json");
    });
    int port = bad.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // From here to the join only non-fatal checks are used. A fatal one would return with the
    // thread still joinable, and destroying such a std::thread ends the whole program.
    std::thread thread([&] { bad.listen_after_bind(); });
    // Half a second keeps the hanging case short; it must stay below the five seconds that handler
    // can wait.
    engine::HttpClient::getInstance()->setTimeoutForRead(0.5f);

    struct Case {
        std::string path;
        std::string log;
        int syncs;
    } cases[] = {
        {"/garbage", "Response data not in valid Json format.", 0},
        {"/error", "Error Code 500 or 503.", 0},
        {"/fail", "Get Server Time Fails. Message : maintenance.", 0},
        {"/hang", "Error Code -1, Dosen't Get a Response.", 0},
        // A success without a usable time is announced but leaves the device clock in force.
        {"/notime", "Server Time from Server : 0.", 1},
    };
    auto device = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Reset for each row, since a row's count is of its own announcements only.
        syncs_ = 0;
        testsupport::LogCapture log;
        network::NetworkHelper::s_server = "http://127.0.0.1:" + std::to_string(port) + c.path;
        NetworkPortal::getInstance()->syncWithServer(0, true);
        settle();
        EXPECT_EQ(syncs_, c.syncs);
        EXPECT_TRUE(log.contains(c.log));
        // The device time is read again for each row, because the hanging case takes long enough
        // to spoil a value read once.
        EXPECT_NEAR(static_cast<double>(engine::TimeSource::current().nowSeconds()), static_cast<double>(device()), 2);
    }
    // Nobody listening at all.
    network::NetworkHelper::s_server = "http://127.0.0.1:" + std::to_string(nettest::freePort());
    NetworkPortal::getInstance()->syncWithServer(0, true);
    settle();
    // The 1 is left over from "/notime", which must therefore stay the last row; the refused
    // connection added nothing to it.
    EXPECT_EQ(syncs_, 1);
    // The order matters: release frees a handler that may still be sleeping, stop makes the
    // listening call return, and only then can the thread be joined.
    release = true;
    bad.stop();
    thread.join();
}

}  // namespace
