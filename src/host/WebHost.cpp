#include "host/WebHost.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <random>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"
#include "host/MessageBoxDialog.h"

#ifndef PIXELART_VERSION
#define PIXELART_VERSION "0.0.0"
#endif

// The page side, in web/WebHost.js.
extern "C" {
void webhost_page_install(double maxBytes);
void webhost_page_uninstall();
void webhost_open_picker(int camera);
void webhost_save_file(const char* name, const unsigned char* bytes, int size, const char* message, int offerShare);
void webhost_open_window(const char* url);
int webhost_online();
int webhost_notify(const char* title, const char* body);
void webhost_ask_notification_permission();
void webhost_set_timer(double seconds);
void webhost_clear_timers();
}

namespace host {

using framework::KZUtils;

namespace {

constexpr const char* kTag = "host";
constexpr const char* kAppName = "PixelArt";
constexpr const char* kDeviceIdKey = "webDeviceId";
/// A picked photo larger than this is refused: the import would not cope with it in the browser's memory anyway.
constexpr size_t kMaxPhotoBytes = 64u << 20;

WebHost* s_instance = nullptr;

void logCall(const char* function, int code) {
    engine::logDebug(kTag, "%s: %s %d", function, "code", code);
}

/// The extension the written photo gets: the page's name only says what kind of image it is, from a short list;
/// else the bytes' signature decides.
std::string photoExtension(const std::string& name, const unsigned char* bytes, size_t size) {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        std::string ext;
        for (char c : name.substr(dot + 1)) {
            ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        for (const char* known : {"png", "jpg", "jpeg", "webp", "gif", "bmp"}) {
            if (ext == known) {
                return "." + ext;
            }
        }
    }
    if (size >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
        return ".png";
    }
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return ".jpg";
    }
    return ".img";
}

}  // namespace

WebHost::WebHost() = default;

WebHost::~WebHost() {
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

WebHost* WebHost::install() {
    if (s_instance != nullptr) {
        return s_instance;
    }
    s_instance = new WebHost();
    KZUtils::setHost(s_instance);
    KZUtils::setAdsSwitchedOff(true);
    webhost_page_install(static_cast<double>(kMaxPhotoBytes));
    s_instance->showDueNotifications(std::time(nullptr));
    // The rest wait for their time in the page's timers.
    const std::int64_t now = std::time(nullptr);
    for (const Reminder& r : s_instance->loadReminders()) {
        webhost_set_timer(static_cast<double>(r.due - now));
    }
    return s_instance;
}

void WebHost::uninstall() {
    if (s_instance == nullptr) {
        return;
    }
    webhost_clear_timers();
    webhost_page_uninstall();
    if (KZUtils::getHost() == s_instance) {
        KZUtils::setHost(nullptr);
    }
    delete s_instance;
    s_instance = nullptr;
}

WebHost* WebHost::getInstance() {
    return s_instance;
}

void WebHost::actionVoid(int code, const std::string& text) {
    logCall("actionVoid", code);
    switch (code) {
        case 1:
            openUrl(text);
            break;
        case 2:
            webhost_open_window(
                mailtoUrl(KZUtils::answerPart(text, 0), KZUtils::answerPart(text, 1), KZUtils::answerPart(text, 2))
                    .c_str());
            break;
        case 8:
            share(text);
            break;
        case 17: {
            download(text, "", false);
            // The download is the album's copy; the one in memory would only pile up.
            const std::string album = albumFolder();
            if (!album.empty() && KZUtils::startWith(text, album) && text.find("/..") == std::string::npos) {
                engine::FileUtils::removeFile(text);
            }
            break;
        }
        case 49:
            webhost_clear_timers();
            ReminderFile(remindersFile()).save({});
            break;
        case 50:
            addReminder(text);
            break;
        default:
            // The splash end, keys, rating, cross-promotion, vibration, ads and the media scan mean nothing here.
            break;
    }
}

void WebHost::actionVoidCallback(int type, int code, const std::string& text) {
    logCall("actionVoidCallback", code);
    switch (code) {
        case 3:
        case 7:
        case 27:
            messageBox(type, code, text);
            break;
        case 30:
            lastPhotoType_ = type;
            webhost_open_picker(KZUtils::startWith(KZUtils::answerPart(text, 6), "OPEN_CAMERA") ? 1 : 0);
            break;
        case 90:
            // No video player: the caller goes on at once.
            KZUtils::cppcallback(type, "", type);
            break;
        default:
            break;
    }
}

std::string WebHost::actionRetString(int code, const std::string& text) {
    logCall("actionRetString", code);
    (void)text;
    switch (code) {
        case 5:
            return albumFolder();
        case 18:
            return PIXELART_VERSION;
        case 33:
            return "web";
        case 39:
            return "1";
        case 40:
            return tempFolder();
        case 64:
        case 104:
            // The browser does not tell Wi-Fi from any other network.
            return webhost_online() != 0 ? "Y" : "N";
        case 79:
            return "0";
        case 80:
            return std::to_string(static_cast<long long>(emscripten_get_now() / 1000.0));
        case 105:
        case 112:
            return deviceId();
        case 106:
            return "Web";
        case 107:
            return "web";
        default:
            return std::string();
    }
}

std::string WebHost::photoReceived(const std::string& name, const unsigned char* bytes, size_t size) {
    logCall("photoReceived", lastPhotoType_);
    if (bytes == nullptr || size == 0 || size > kMaxPhotoBytes) {
        engine::logError(kTag, "%s: %s", "photoReceived", "an empty or too large file");
        return std::string();
    }
    const std::string folder = tempFolder();
    if (folder.empty()) {
        return std::string();
    }
    // The host names the file: nothing from the page's name reaches the path but a known extension.
    const std::string path = folder + "photo-" + std::to_string(++photoCount_) + photoExtension(name, bytes, size);
    if (!engine::FileUtils::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes), size))) {
        engine::logError(kTag, "%s: %s", "photoReceived", "cannot write the photo");
        return std::string();
    }
    KZUtils::cppcallback(lastPhotoType_, path, lastPhotoType_);
    return path;
}

void WebHost::messageBox(int type, int code, const std::string& text) {
    const MessageBoxRequest box = parseMessageBox(code, text, kAppName);
    MessageBoxDialog::show(box.title, box.message, box.buttons, [type, code](int choice) {
        KZUtils::cppcallback(type, messageBoxAnswer(code, choice), type);
    });
}

void WebHost::openUrl(const std::string& url) {
    if (!isWebPageUrl(url)) {
        engine::logError(kTag, "%s: %s", "openUrl", "refused an address that is no web page");
        return;
    }
    webhost_open_window(percentEncode(url, "!#$&'()*+,/:;=?@[]%").c_str());
}

void WebHost::share(const std::string& text) {
    const std::string image = KZUtils::answerPart(text, 1);
    const std::string message = KZUtils::answerPart(text, 2);
    if (image.empty()) {
        return;
    }
    download(image, message, true);
}

void WebHost::download(const std::string& file, const std::string& message, bool offerShare) {
    if (file.empty()) {
        return;
    }
    std::string bytes;
    if (!engine::FileUtils::getInstance()->getContents(file, bytes) || bytes.empty()) {
        engine::logError(kTag, "%s: %s", "download", "cannot read the image");
        return;
    }
    webhost_save_file(fileNameOf(file).c_str(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()), message.c_str(), offerShare ? 1 : 0);
}

std::string WebHost::albumFolder() {
    const std::string folder = tempFolder();
    if (folder.empty()) {
        return folder;
    }
    const std::string album = folder + "album/";
    engine::FileUtils::createDirectory(album);
    return album;
}

std::string WebHost::remindersFile() const {
    return engine::FileUtils::getInstance()->getWritablePath() + "notifications.txt";
}

std::vector<Reminder> WebHost::loadReminders() const {
    return ReminderFile(remindersFile()).load();
}

void WebHost::addReminder(const std::string& text) {
    webhost_ask_notification_permission();
    const std::int64_t now = std::time(nullptr);
    const Reminder added = ReminderFile(remindersFile()).add(text, now);
    webhost_set_timer(static_cast<double>(added.due - now));
}

int WebHost::showDueNotifications(std::int64_t nowSeconds) {
    const std::vector<Reminder> due = ReminderFile(remindersFile()).takeDue(nowSeconds);
    for (const Reminder& r : due) {
        if (webhost_notify(kAppName, r.message.c_str()) == 0) {
            engine::logDebug(kTag, "%s: %s", "showDueNotifications", "notifications are not allowed");
        }
    }
    return static_cast<int>(due.size());
}

std::string WebHost::deviceId() {
    engine::SettingsStore* store = engine::SettingsStore::getInstance();
    std::string id = store->getStringForKey(kDeviceIdKey, "");
    if (!id.empty()) {
        return id;
    }
    // The browser's random source stands behind random_device.
    std::random_device random;
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        const unsigned value = random();
        for (int shift = 0; shift < 32; shift += 8) {
            const unsigned b = (value >> shift) & 0xffu;
            id += hex[b >> 4];
            id += hex[b & 15];
        }
    }
    store->setStringForKey(kDeviceIdKey, id);
    return id;
}

std::string WebHost::tempFolder() {
    if (tempFolder_.empty()) {
        ::mkdir("/tmp", 0700);
        std::string pattern = "/tmp/pixelart-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            tempFolder_ = pattern + "/";
        } else {
            engine::logError(kTag, "%s: %s", "tempFolder", "cannot make a private temporary folder");
        }
    }
    return tempFolder_;
}

}  // namespace host

// The page's way back in: a file picked or dropped, and a reminder's timer.
extern "C" EMSCRIPTEN_KEEPALIVE void webhost_photo_bytes(const char* name, const unsigned char* bytes, int size) {
    if (host::s_instance != nullptr && size > 0) {
        host::s_instance->photoReceived(name != nullptr ? name : "", bytes, static_cast<size_t>(size));
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE void webhost_timer_fired() {
    if (host::s_instance != nullptr) {
        host::s_instance->showDueNotifications(std::time(nullptr));
    }
}
