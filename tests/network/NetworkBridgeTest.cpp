/*
 * Checks that a bridge built over the platform bridge turns uptime, message box and URL requests
 * into numbered calls on a scripted host, and that the box's reply reaches the callback once
 * scheduler frames have run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "framework/utils/KZUtils.h"
#include "host/ScriptedHost.h"
#include "network/NetworkBridge.h"

namespace {

void tick() {
    engine::Scheduler& scheduler = engine::Director::getInstance()->getScheduler();
    scheduler.update(1.0f / 60);
    scheduler.finishFrame();
}

}  // namespace

TEST(NetworkBridge, OverThePlatformBridgeAsksTheHost) {
    host::ScriptedHost host;
    framework::KZUtils::setHost(&host);
    framework::KZUtils::resetBridge();
    network::NetworkBridge bridge = network::NetworkBridge::overPlatformBridge();

    host.queueAnswer(80, "98765");
    EXPECT_EQ(bridge.getSystemUptime(), 98765);

    std::vector<std::string> choices;
    host.queueReply(27, "1");
    network::NetworkBridge::InstallOffer offer{"New version", "Install it now?", "Install", "Later", "", 100};
    bridge.showMessage3Button(offer, [&](const std::string& choice) { choices.push_back(choice); });
    ASSERT_FALSE(host.callsWithCode(27).empty());
    // The empty third button adds no field, so the text ends after "Later" without a trailing bar.
    EXPECT_EQ(host.callsWithCode(27).back().text, "New version|Install it now?|Install|Later");
    tick();
    tick();
    EXPECT_EQ(choices, std::vector<std::string>{"1"});

    bridge.openURL("https://store.example.org/app");
    ASSERT_FALSE(host.callsWithCode(1).empty());

    framework::KZUtils::resetBridge();
    // The host is a local object, so the shared pointer to it has to be cleared before the test
    // returns.
    framework::KZUtils::setHost(nullptr);
}
