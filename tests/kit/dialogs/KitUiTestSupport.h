#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/director/Director.h"
#include "framework/nodes/KZButton.h"
#include "framework/nodes/KZLayer.h"
#include "framework/touch/FrameworkTestSupport.h"
#include "kit/dialogs/QMKitBridge.h"
#include "kit/dialogs/QMToolbar.h"

namespace kituitest {

/// The framework's touch fixture (with GL, for the buttons' pictures) with the kit's services replaced by recorders:
/// mute flags in memory, bridge actions and sounds listed, key timing on the virtual clock, and the class-wide key
/// state fresh for every test.
class KitUiTest : public frameworktest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        kit::QMKitBridge::resetDefaults();
        kit::QMKitBridge::getIsBGMusicMute = [this] { return musicMute; };
        kit::QMKitBridge::setIsBGMusicMute = [this](bool on) { musicMute = on; };
        kit::QMKitBridge::setIsEffectMute = [this](bool on) { effectMute = on; };
        kit::QMKitBridge::callActionVoid = [this](int code, const std::string& text) {
            actions.emplace_back(code, text);
        };
        kit::QMKitBridge::playSound = [this](const std::string& key) { sounds.push_back("play " + key); };
        kit::QMKitBridge::stopSound = [this](const std::string& key) { sounds.push_back("stop " + key); };
        kit::QMToolbar::s_backKeyEnabled = true;
        kit::QMToolbar::s_keyBackClickedTime = 0;
        kit::QMToolbar::s_keyMenuClickedTime = 0;
    }
    void TearDown() override {
        DrawTest::TearDown();
        kit::QMKitBridge::resetDefaults();
        kit::QMToolbar::s_backKeyEnabled = true;
    }

    /// Presses and releases the key; the release is dispatched by the next frame.
    void key(engine::KeyCode code) {
        engine::Director::getInstance()->queueKey(code, true);
        engine::Director::getInstance()->queueKey(code, false);
        frames(1);
    }
    void back() { key(engine::KeyCode::KEY_BACK); }

    /// A click-able button of a shipped picture that counts its clicks (and whether they came with a touch).
    framework::KZButton* countingButton(engine::Node* parent, float x, float y, int tag, int* clicks,
                                        int* nullEvents = nullptr) {
        framework::KZButton* button = framework::KZButton::create("game/UI/button/close.png");
        button->setPosition(x, y);
        button->setTag(tag);
        button->setOnClick([clicks, nullEvents](engine::Node*, framework::KZTouchEvent& event) {
            ++*clicks;
            if (nullEvents != nullptr && event.touch == nullptr) {
                ++*nullEvents;
            }
        });
        parent->addChild(button);
        return button;
    }

    bool musicMute = false;
    bool effectMute = false;
    std::vector<std::pair<int, std::string>> actions;
    std::vector<std::string> sounds;
};

}  // namespace kituitest
