// The browser's host (src/host/WebHost.cpp and web/WebHost.js) in a page of its own, driven by
// tests/web/webhost-test.mjs: the page calls the check_* functions below through Module.ccall and reads what the
// game would have heard from window.webHostCheck. The bridge's pending callbacks need the scheduler's ticks, so the
// page runs a main loop of scheduler steps (no GL, no scene). Built with em++ against the browser build's libraries
// (host and what it links) and --js-library src/host/web/WebHost.js, beside tests/web/native/webhost.html.
#include <emscripten.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/PersistentStorage.h"
#include "framework/utils/KZUtils.h"
#include "host/WebHost.h"

using framework::KZUtils;

EM_JS(void, check_publish_ready, (), { window.webHostCheck.ready = true; });
EM_JS(void, check_publish_answer, (int code, const char* text),
      { window.webHostCheck.answers.push({code : code, text : UTF8ToString(text)}); });

namespace {

void frame() {
    engine::Director::getInstance()->getScheduler().update(1.0f / 60.0f);
}

std::string& returned() {
    static std::string text;
    return text;
}

/// A 3 x 2 RGBA picture: red, green, blue / white, black, half-transparent grey.
bool writePicture(const std::string& file) {
    const std::vector<std::uint8_t> pixels = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                                              255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128};
    engine::Image image;
    return image.initWithRawData(3, 2, engine::Image::PixelFormat::RGBA8888, pixels) && image.saveToFile(file);
}

}  // namespace

extern "C" {

/// Asks for a photo as the import screen does (album, or camera when camera is 1).
EMSCRIPTEN_KEEPALIVE void check_select_photo(int code, int camera) {
    auto answer = [](int answered, const std::string& text) { check_publish_answer(answered, text.c_str()); };
    if (camera != 0) {
        KZUtils::selectPhotoFromDeviceCamera(code, answer, false);
    } else {
        KZUtils::selectPhotoFromDeviceAlbum(code, answer, false);
    }
}

/// Shares a 3 x 2 RGBA picture (see writePicture) from the host's temporary folder with the message, as the share
/// screen does. Returns the file.
EMSCRIPTEN_KEEPALIVE const char* check_share_picture(const char* message) {
    returned() = KZUtils::callaction_retstr(40, "") + "share.png";
    if (!writePicture(returned())) {
        returned().clear();
    } else {
        KZUtils::sharePhoto("", returned(), message);
    }
    return returned().c_str();
}

/// Puts the picture into the album folder and hands it to the album, as saving to the photo album does. Returns
/// the file.
EMSCRIPTEN_KEEPALIVE const char* check_add_to_album() {
    returned() = KZUtils::callaction_retstr(5, "") + "album-pic.png";
    if (!writePicture(returned())) {
        returned().clear();
    } else {
        KZUtils::callaction_void(17, returned());
    }
    return returned().c_str();
}

EMSCRIPTEN_KEEPALIVE void check_open_url(const char* url) {
    KZUtils::openURL(url);
}

EMSCRIPTEN_KEEPALIVE void check_send_mail(const char* to, const char* subject, const char* body) {
    KZUtils::sendEMail(to, subject, body, "");
}

EMSCRIPTEN_KEEPALIVE void check_add_notification(const char* message, double delaySeconds) {
    KZUtils::addLocalNotification(message, static_cast<float>(delaySeconds), false, "");
}

EMSCRIPTEN_KEEPALIVE void check_clear_notifications() {
    KZUtils::clearAllLocalNotifications();
}

/// The reminders kept, one "due<TAB>message" line each, due in seconds from now.
EMSCRIPTEN_KEEPALIVE const char* check_reminders() {
    returned().clear();
    const std::int64_t now = std::time(nullptr);
    for (const host::Reminder& r : host::WebHost::getInstance()->loadReminders()) {
        returned() += std::to_string(static_cast<long long>(r.due - now)) + "\t" + r.message + "\n";
    }
    return returned().c_str();
}

/// A fact the game asks for (a text call-out).
EMSCRIPTEN_KEEPALIVE const char* check_fact(int code) {
    returned() = code == 39 ? KZUtils::javaActionRetString(39) : KZUtils::callaction_retstr(code, "");
    return returned().c_str();
}

}  // extern "C"

int main() {
    engine::MainThread::setCurrentAsMain();
    engine::FileUtils::getInstance()->setApplicationName("webhost-check");
    engine::PersistentStorage::whenReady([] {
        host::WebHost::install();
        // A dropped file nobody asked for reaches the game as this event: published as an answer with code -1.
        engine::Director::getInstance()->getEventDispatcher().addCustomEventListener(
            KZUtils::kFileDroppedEvent,
            [](engine::EventCustom* event) { check_publish_answer(-1, event->getUserText().c_str()); });
        emscripten_set_main_loop(frame, 0, 0);
        check_publish_ready();
    });
    return 0;
}
