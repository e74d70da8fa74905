#include "host/WebHost.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <random>
#include <utility>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "framework/utils/KZUtils.h"
#include "host/MessageBoxDialog.h"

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

WebHost::WebHost() : PlatformHost({"web", "Web", kDeviceIdKey}) {}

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

void WebHost::openAddress(const std::string& address) {
    webhost_open_window(address.c_str());
}

void WebHost::addToAlbum(const std::string& file) {
    download(file, "", false);
    // The download is the album's copy; the one in memory would only pile up.
    const std::string folder = album();
    if (!folder.empty() && KZUtils::startWith(file, folder) && file.find("/..") == std::string::npos) {
        engine::FileUtils::removeFile(file);
    }
}

void WebHost::requestPhoto(int /*type*/, bool camera) {
    photoAsked_ = true;
    webhost_open_picker(camera ? 1 : 0);
}

bool WebHost::isOnline(bool /*wirelessOnly*/) {
    // The browser does not tell Wi-Fi from any other network.
    return webhost_online() != 0;
}

std::int64_t WebHost::uptimeSeconds() {
    return static_cast<std::int64_t>(emscripten_get_now() / 1000.0);
}

std::string WebHost::photoReceived(const std::string& name, const unsigned char* bytes, size_t size) {
    engine::logDebug(kTag, "%s: %s %d", "photoReceived", "code", lastPhotoType_);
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
    if (photoAsked_) {
        photoAsked_ = false;
        KZUtils::cppcallback(lastPhotoType_, path, lastPhotoType_);
    } else {
        // Dropped with no photo request waiting: the game says what it makes of it, as on the desktop.
        KZUtils::fileDropped(path);
    }
    return path;
}

void WebHost::showMessageBox(const MessageBoxRequest& box, std::function<void(int)> answer) {
    MessageBoxDialog::show(box.title, box.message, box.buttons, std::move(answer));
}

void WebHost::share(const std::string& image, const std::string& message) {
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

std::string WebHost::album() {
    const std::string folder = tempFolder();
    if (folder.empty()) {
        return folder;
    }
    const std::string path = folder + "album/";
    engine::FileUtils::createDirectory(path);
    return path;
}

void WebHost::reminderAdded(const Reminder& added, std::int64_t nowSeconds) {
    webhost_ask_notification_permission();
    webhost_set_timer(static_cast<double>(added.due - nowSeconds));
}

void WebHost::remindersCleared() {
    webhost_clear_timers();
}

void WebHost::showNotification(const std::string& message) {
    if (webhost_notify(kAppName, message.c_str()) == 0) {
        engine::logDebug(kTag, "%s: %s", "showDueNotifications", "notifications are not allowed");
    }
}

void WebHost::fillRandom(unsigned char* bytes, size_t size) {
    // The browser's random source stands behind random_device.
    std::random_device random;
    for (size_t i = 0; i < size; i += 4) {
        const unsigned value = random();
        for (size_t k = 0; k < 4 && i + k < size; ++k) {
            bytes[i + k] = static_cast<unsigned char>((value >> (8 * k)) & 0xffu);
        }
    }
}

std::string WebHost::makeTempFolder() {
    ::mkdir("/tmp", 0700);
    std::string pattern = "/tmp/pixelart-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::string();
    }
    return pattern + "/";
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
