#pragma once

// The fixture of the tests that run the whole game headless through the real runner (window layer, script, input
// path), with the scripted host as the bridge's host.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ServiceReset.h"
#include "engine/app/AppRunner.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/Language.h"
#include "framework/utils/KZUtils.h"
#include "host/ScriptedHost.h"
#include "network/NetworkHelper.h"
#include "scenes/AppDelegate.h"
#include "support/TestSupport.h"

namespace scenetest {

class AppRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Never a real sound device: the system's sound library loads and unloads plug-ins with thread-local data
        // of their own, whose stale records have crashed LeakSanitizer's pass at exit.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        resetServices();
        // The start-up asks the content server for the time: a refused local port answers at once, where a name
        // to look up would leave resolver threads running when the process ends.
        network::NetworkHelper::s_server = "http://127.0.0.1:9";
        framework::KZUtils::setHost(&host);
    }
    void TearDown() override {
        engine::Director::getInstance()->getScheduler().unscheduleAll();
        framework::KZUtils::setHost(nullptr);
        framework::KZUtils::resetBridge();
        engine::Language::clearDeviceLanguage();
        resetServices();
        network::NetworkHelper::s_server.clear();
    }
    /// Headless options that play `script` (written to the scratch folder) on the shipped resources.
    engine::AppOptions scriptOptions(const std::string& script) const {
        testsupport::writeFile(dir.file("script.txt"), script);
        engine::AppOptions options;
        options.headless = true;
        options.scriptFile = dir.file("script.txt");
        options.shotsDir = dir.file("shots");
        options.resourcesDir = testsupport::resourcesDir();
        return options;
    }
    static engine::AppIdentity identity() {
        engine::AppIdentity app;
        app.name = "pixelart-test";
        app.designSize = engine::Size(scenes::AppDelegate::kDesignWidth, scenes::AppDelegate::kDesignHeight);
        return app;
    }

    testsupport::TempDir dir;
    host::ScriptedHost host;
    engine::AppRunResult result;
};

}  // namespace scenetest
