/*
 * Answers the game's numbered platform requests on a Linux desktop, using SDL and external
 * programs. install() makes the single instance, registers it with KZUtils and hooks up SDL drop
 * events and a repeating reminder check; uninstall() removes the hooks before deleting it.
 * Requests arrive as a code and one text, and are either carried out, answered with a string or
 * answered later through KZUtils::cppcallback. File choosers run on a worker thread and post their
 * result to the engine's thread. The type of the last photo request is remembered, so that a
 * dropped file can answer it.
 */
#include "host/DesktopHost.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"
#include "host/HostText.h"
#include "host/detail/Process.h"

#ifndef PIXELART_VERSION
// Used when the build does not define a version; the game gets it as the answer to code 18.
#define PIXELART_VERSION "0.0.0"
#endif

namespace host {

using framework::KZUtils;

namespace {

constexpr const char* kTag = "host";
constexpr const char* kAppName = "PixelArt";
constexpr const char* kChooserTitle = "Choose a picture";
constexpr const char* kReminderKey = "DesktopHostReminders";
constexpr const char* kDeviceIdKey = "desktopDeviceId";

// Created by install() and deleted by uninstall(). Callbacks that run later test it for null
// first.
DesktopHost* s_instance = nullptr;

void logCall(const char* function, int code) {
    engine::logDebug(kTag, "%s: %s %d", function, "code", code);
}

// A variable that is set but empty counts as unset, so an empty HOME gives "/tmp" and not paths
// that start at the root.
std::string envOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

std::string homeFolder() {
    return envOr("HOME", "/tmp");
}

/// The user's pictures folder from the XDG user-dirs file, else ~/Pictures.
std::string picturesFolder() {
    const std::string config = envOr("XDG_CONFIG_HOME", homeFolder() + "/.config");
    const std::string dirs = engine::FileUtils::getInstance()->getStringFromFile(config + "/user-dirs.dirs");
    for (const std::string& raw : KZUtils::split(dirs, '\n')) {
        const std::string prefix = "XDG_PICTURES_DIR=\"";
        // The size test matters for a line that is the prefix and nothing more: its last character
        // is a quote as well, and the length computed below would wrap around.
        if (!KZUtils::startWith(raw, prefix) || raw.size() < prefix.size() + 1 || raw.back() != '"') {
            continue;
        }
        // With a home of /home/user, the line XDG_PICTURES_DIR="$HOME/Art" leaves $HOME/Art here
        // and becomes /home/user/Art below; 5 is the length of "$HOME".
        std::string value = raw.substr(prefix.size(), raw.size() - prefix.size() - 1);
        if (KZUtils::startWith(value, "$HOME")) {
            value = homeFolder() + value.substr(5);
        }
        // A relative value, or one with ".." in it, is passed over. If no line qualifies, the
        // fallback after the loop is used.
        if (engine::FileUtils::isAbsolutePath(value) && value.find("..") == std::string::npos) {
            return value;
        }
    }
    return homeFolder() + "/Pictures";
}

std::string localStamp() {
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return stamp;
}

void xdgOpen(const std::string& target) {
    if (!detail::runDetached({"xdg-open", target})) {
        engine::logError(kTag, "%s: %s", "xdgOpen", "xdg-open is not installed");
    }
}

/// A modal SDL box; the index of the chosen button (Escape or closing picks the last).
int showBox(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) {
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (i == 0) {
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
        // A single button gets both flags, so Return and Escape then give the same answer.
        if (i + 1 == buttons.size()) {
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        data.push_back({flags, static_cast<int>(i), buttons[i].c_str()});
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    // SDL borrows this array and the strings in it, so data, buttons, title and message must stay
    // unchanged until the box is closed.
    box.buttons = data.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        engine::logError(kTag, "%s: %s", "showBox", SDL_GetError());
        // Keeps a box that could not be shown apart from one that was dismissed. SDL reports the
        // latter as -1, which the next line turns into the last index, 1 for two buttons.
        return -2;
    }
    return chosen < 0 ? static_cast<int>(buttons.size()) - 1 : chosen;
}

void showDropHint() {
    showBox("Add a picture", "No file chooser is available here. Drop an image file on the game's window instead.",
            {"OK"});
}

// An address in the environment is enough; otherwise the usual socket in the user's runtime folder
// is looked for. Neither shows that the bus answers, so portalChoose() can still fail.
bool hasSessionBus() {
    if (!envOr("DBUS_SESSION_BUS_ADDRESS", "").empty()) {
        return true;
    }
    const std::string runtime = envOr("XDG_RUNTIME_DIR", "");
    struct stat st {};
    return !runtime.empty() && ::stat((runtime + "/bus").c_str(), &st) == 0;
}

/// The desktop portal's file chooser. False when the portal cannot be reached; true once it was asked, with the
/// chosen file in `file` ("" when the player cancelled).
bool portalChoose(std::string& file) {
    // Each call runs on its own worker thread, and two may overlap, so the counter is atomic and
    // gives every request a different token.
    static std::atomic<int> counter{0};
    const std::string token = "pixelart" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    detail::Process monitor;
    // The call below returns only the path of a request object. The choice itself comes later as a
    // signal, which is seen only by a listener that is already running.
    if (!monitor.start({"gdbus", "monitor", "--session", "--dest", "org.freedesktop.portal.Desktop"}, true)) {
        return false;
    }
    std::string line;
    // The monitor's first line says it is listening; the answer cannot be missed after it.
    if (!monitor.readLine(line, 3000)) {
        return false;
    }
    const std::string options = "{'handle_token': <'" + token +
                                "'>, 'modal': <true>, 'filters': <[('Images', [(uint32 0, '*.png'), "
                                "(uint32 0, '*.jpg'), (uint32 0, '*.jpeg')])]>}";
    std::string out;
    // gdbus reads the method's arguments as GVariant text, so the strings carry their own inner
    // quotes; the bare pair of quotes is an empty parent window. The 10 seconds cover the reply to
    // the call, not the player's choice.
    const int rc = detail::runCapture(
        {"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
         "/org/freedesktop/portal/desktop", "--method", "org.freedesktop.portal.FileChooser.OpenFile", "''",
         std::string("'") + kChooserTitle + "'", options},
        out, 10000);
    // The reply holds the request path in quotes, as in (objectpath '/a/b',), which gives /a/b. If
    // the opening quote is missing, close is npos too, so one test covers both cases.
    const size_t open = out.find("'/");
    const size_t close = open == std::string::npos ? open : out.find('\'', open + 1);
    if (rc != 0 || close == std::string::npos) {
        return false;
    }
    const std::string request = out.substr(open + 1, close - open - 1);
    // The player may take a long time; the portal always answers, also when the dialog is closed.
    while (monitor.readLine(line, 6 * 60 * 60 * 1000)) {
        // The monitor prints the portal's other signals as well. The colon after the path makes
        // the match exact: without it, a request ending in 1 would also accept the lines of one
        // ending in 10.
        if (!KZUtils::startWith(line, request + ":") || line.find(".Response") == std::string::npos) {
            continue;
        }
        const size_t status = line.find("(uint32 ");
        // The marker is 8 characters long, so the response code starts right after it. Code 0
        // means that a file was chosen.
        if (status == std::string::npos || line.compare(status + 8, 2, "0,") != 0) {
            return true;  // cancelled
        }
        const std::string key = "'uris': <['";
        const size_t uris = line.find(key);
        if (uris != std::string::npos) {
            // Only the first address is used. Without a closing quote the substring is empty, file
            // stays "", and the caller treats that as a cancel.
            const size_t end = line.find('\'', uris + key.size());
            const std::string uri =
                line.substr(uris + key.size(), end == std::string::npos ? 0 : end - uris - key.size());
            if (KZUtils::startWith(uri, "file://")) {
                file = percentDecode(uri.substr(7));
            }
        }
        return true;
    }
    // The monitor ended or the wait ran out after the dialog had been requested. Returning false
    // here would make the caller open a second chooser.
    return true;
}

/// zenity, then kdialog. False when neither could be run.
bool dialogChoose(std::string& file) {
    struct Tool {
        std::vector<std::string> argv;
    };
    // The two programs write a filter in opposite order: zenity puts the label before the bar,
    // kdialog the patterns.
    const Tool tools[] = {
        {{"zenity", "--file-selection", std::string("--title=") + kChooserTitle,
          "--file-filter=Images | *.png *.jpg *.jpeg *.PNG *.JPG *.JPEG"}},
        {{"kdialog", "--title", kChooserTitle, "--getopenfilename", homeFolder(), "*.png *.jpg *.jpeg|Images"}},
    };
    for (const Tool& tool : tools) {
        if (detail::findExecutable(tool.argv[0]).empty()) {
            continue;
        }
        std::string out;
        const int rc = detail::runCapture(tool.argv, out, 6 * 60 * 60 * 1000);
        if (rc == 0) {
            // The path is printed with a line end, so only the text before the first one is taken.
            file = KZUtils::split(out, '\n').front();
            return true;
        }
        // Exit code 1 means the player cancelled, so the next tool must not open another dialog.
        // Other codes move on to it.
        if (rc == 1) {
            return true;  // cancelled
        }
    }
    return false;
}

/// Runs the choosers on a worker thread; the answer goes back through the engine's queue.
void chooseInBackground(int type) {
    // A chooser can stay open for hours while the game goes on drawing, so nothing waits for this
    // thread. The type is captured by value because the caller has returned by then.
    std::thread([type] {
        std::string file;
        bool asked = false;
        if (hasSessionBus() && !detail::findExecutable("gdbus").empty()) {
            asked = portalChoose(file);
        }
        if (!asked) {
            // Tried only when the portal could not be asked; a cancelled portal dialog counts as
            // asked.
            asked = dialogChoose(file);
        }
        // There are three outcomes: no chooser could be asked, which shows the hint; a file, which
        // is passed to the callback; and a cancel, which sends no callback.
        engine::MainThread::post([type, asked, file] {
            if (!asked) {
                showDropHint();
            } else if (!file.empty()) {
                KZUtils::cppcallback(type, file, type);
            }
        });
    }).detach();
}

int sdlDropWatch(void* /*userdata*/, SDL_Event* event) {
    if (event->type == SDL_DROPFILE && event->drop.file != nullptr) {
        // The posted function runs after this one has returned, so it gets its own copy of the
        // path and not SDL's pointer.
        std::string path = event->drop.file;
        // SDL may deliver from whichever thread pumps events; the bridge is answered on the engine's.
        engine::MainThread::post([path] {
            if (s_instance != nullptr) {
                s_instance->fileDropped(path);
            }
        });
    }
    // SDL ignores the result of an event watch, so the event still reaches the normal queue.
    return 1;
}

// True as soon as one interface other than loopback is up and running with an IPv4 or IPv6
// address. That shows a link, not that the internet can be reached.
bool interfaceUp(bool wirelessOnly) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return false;
    }
    bool found = false;
    for (ifaddrs* it = list; it != nullptr && !found; it = it->ifa_next) {
        // getifaddrs can list an interface without an address, so the pointer is tested before the
        // family is read.
        if (it->ifa_addr == nullptr || (it->ifa_flags & IFF_LOOPBACK) != 0 || (it->ifa_flags & IFF_UP) == 0 ||
            (it->ifa_flags & IFF_RUNNING) == 0) {
            continue;
        }
        if (it->ifa_addr->sa_family != AF_INET && it->ifa_addr->sa_family != AF_INET6) {
            continue;
        }
        if (wirelessOnly) {
            struct stat st {};
            const std::string name = it->ifa_name != nullptr ? it->ifa_name : "";
            // Linux shows a "wireless" folder in the sysfs entry of a wireless interface. A name
            // with a slash would change the path, so it is skipped.
            if (name.empty() || name.find('/') != std::string::npos ||
                ::stat(("/sys/class/net/" + name + "/wireless").c_str(), &st) != 0) {
                continue;
            }
        }
        // Ends the loop by the flag and not by a return, so the list is still freed.
        found = true;
    }
    ::freeifaddrs(list);
    return found;
}

}  // namespace

DesktopHost::DesktopHost() = default;

// Clears the pointer also when the object is deleted in some other way than through uninstall(),
// so later callbacks find null.
DesktopHost::~DesktopHost() {
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

// Calling it again returns the existing host and adds no second watch or timer. The pointer is set
// before the hooks, because they go through it.
DesktopHost* DesktopHost::install() {
    if (s_instance != nullptr) {
        return s_instance;
    }
    s_instance = new DesktopHost();
    KZUtils::setHost(s_instance);
    KZUtils::setAdsSwitchedOff(true);
    SDL_AddEventWatch(sdlDropWatch, nullptr);
    // Shows what came due while the game was not running, without waiting for the first 30-second
    // tick.
    s_instance->showDueNotifications(std::time(nullptr));
    engine::Director::getInstance()->getScheduler().schedule(
        [](float) {
            if (s_instance != nullptr) {
                s_instance->showDueNotifications(std::time(nullptr));
            }
        },
        nullptr, kReminderKey, 30.0f);
    return s_instance;
}

// The watch and the timer go first, so that neither fires into a deleted host. KZUtils loses its
// host only if it is still this one; a host set by someone else in the meantime stays.
void DesktopHost::uninstall() {
    if (s_instance == nullptr) {
        return;
    }
    SDL_DelEventWatch(sdlDropWatch, nullptr);
    engine::Director::getInstance()->getScheduler().unschedule(kReminderKey, nullptr);
    if (KZUtils::getHost() == s_instance) {
        KZUtils::setHost(nullptr);
    }
    delete s_instance;
    s_instance = nullptr;
}

DesktopHost* DesktopHost::getInstance() {
    return s_instance;
}

// Requests without an answer. Where a code needs several arguments, text holds them all and
// KZUtils::answerPart picks them by index, as the mail request does with 0, 1 and 2.
void DesktopHost::actionVoid(int code, const std::string& text) {
    logCall("actionVoid", code);
    switch (code) {
        case 1:
            openUrl(text);
            break;
        case 2:
            xdgOpen(
                mailtoUrl(KZUtils::answerPart(text, 0), KZUtils::answerPart(text, 1), KZUtils::answerPart(text, 2)));
            break;
        case 8:
            share(text);
            break;
        case 17:
            addToAlbum(text);
            break;
        case 49:
            // Saving an empty list drops the reminders stored so far.
            saveReminders({});
            break;
        case 50:
            addReminder(text);
            break;
        default:
            // The splash end, keys, rating, cross-promotion, vibration, ads and the media scan mean nothing here.
            break;
    }
}

// Requests that are answered through KZUtils::cppcallback, which gets the same type that came in
// here. The answer may come before this method returns, as for code 90, or later, as from the file
// choosers.
void DesktopHost::actionVoidCallback(int type, int code, const std::string& text) {
    logCall("actionVoidCallback", code);
    switch (code) {
        case 3:
        case 7:
        case 27:
            messageBox(type, code, text);
            break;
        case 30: {
            const std::string request = KZUtils::answerPart(text, 6);
            // Kept so that a file dropped on the window later is delivered as the answer to this
            // request.
            lastPhotoType_ = type;
            if (KZUtils::startWith(request, "OPEN_CAMERA")) {
                openCamera(type);
            } else {
                openAlbum(type);
            }
            break;
        }
        case 90:
            // No video player: the caller goes on at once.
            KZUtils::cppcallback(type, "", type);
            break;
        default:
            break;
    }
}

// Every answer is text, numbers and yes or no included. A code that is not listed gives an empty
// string.
std::string DesktopHost::actionRetString(int code, const std::string& text) {
    logCall("actionRetString", code);
    switch (code) {
        case 5:
            (void)text;
            return albumFolder();
        case 18:
            return PIXELART_VERSION;
        case 33:
            return "desktop";
        case 39:
            return "1";
        case 40:
            return tempFolder();
        case 64:
            return interfaceUp(false) ? "Y" : "N";
        case 104:
            return interfaceUp(true) ? "Y" : "N";
        case 79:
            return "0";
        case 80: {
            // Seconds since the machine started, suspended time included; changing the wall clock
            // does not affect it.
            timespec boot{};
            clock_gettime(CLOCK_BOOTTIME, &boot);
            return std::to_string(static_cast<long long>(boot.tv_sec));
        }
        case 105:
        case 112:
            return deviceId();
        case 106:
            return "Linux";
        case 107:
            return "desktop";
        default:
            return std::string();
    }
}

// A drop names no request, so the file is reported under the type of the last photo request.
// Folders and paths that do not exist are logged and cause no callback.
void DesktopHost::fileDropped(const std::string& path) {
    logCall("fileDropped", lastPhotoType_);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        engine::logError(kTag, "%s: %s", "fileDropped", "not a file");
        return;
    }
    KZUtils::cppcallback(lastPhotoType_, path, lastPhotoType_);
}

void DesktopHost::openAlbum(int type) {
    chooseInBackground(type);
}

void DesktopHost::openCamera(int type) {
    const int choice = showBox("Camera", "No camera is available. Choose a picture from your files instead?",
                               {"Choose a picture", "Cancel"});
    // Cancel and closing the box both give 1, and a box that could not be shown gives -2, so only
    // the first button leads on to the chooser.
    if (choice == 0) {
        openAlbum(type);
    }
}

// Blocks until the box is closed, then sends the answer made from the request code and the
// button's index.
void DesktopHost::messageBox(int type, int code, const std::string& text) {
    const MessageBoxRequest box = parseMessageBox(code, text, kAppName);
    const int choice = showBox(box.title, box.message, box.buttons);
    if (choice < 0) {
        return;  // no box could be shown; logged
    }
    KZUtils::cppcallback(type, messageBoxAnswer(code, choice), type);
}

// Asks for the folder to be created on each call, so it may be removed while the game runs. The
// slash at the end is part of the contract: callers append a file name directly.
std::string DesktopHost::albumFolder() {
    const std::string folder = picturesFolder() + "/" + kAppName + "/";
    engine::FileUtils::createDirectory(folder);
    return folder;
}

std::string DesktopHost::mailtoUrl(const std::string& to, const std::string& subject, const std::string& body) {
    return host::mailtoUrl(to, subject, body);
}

void DesktopHost::openUrl(const std::string& url) {
    // Only web pages: anything else (a file, a custom scheme, a leading "-" that would read as an option) is
    // refused.
    if (!isWebPageUrl(url)) {
        engine::logError(kTag, "%s: %s", "openUrl", "refused an address that is no web page");
        return;
    }
    xdgOpen(percentEncode(url, "!#$&'()*+,/:;=?@[]%"));
}

// Puts the message on the clipboard, then copies the image into the album folder and opens that
// copy. Either part may be empty; without an image only the clipboard is set.
void DesktopHost::share(const std::string& text) {
    const std::string image = KZUtils::answerPart(text, 1);
    const std::string message = KZUtils::answerPart(text, 2);
    // SDL's clipboard depends on the video subsystem, so the text is skipped when that is not
    // running.
    if (!message.empty() && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_SetClipboardText(message.c_str());
    }
    if (image.empty()) {
        return;
    }
    std::string name = fileNameOf(image);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    // An image cat.png becomes cat_, the local time as 14 digits, and .png. The stamp goes before
    // the extension so that the file keeps its type, and a name without a dot gets no extension.
    const std::string target = albumFolder() + stem + "_" + localStamp() + ext;
    if (!KZUtils::copyFile(image, target)) {
        engine::logError(kTag, "%s: %s", "share", "cannot copy the image");
        return;
    }
    xdgOpen(target);
}

void DesktopHost::addToAlbum(const std::string& file) {
    if (file.empty()) {
        return;
    }
    const std::string folder = albumFolder();
    std::string target = file;
    // A file already in the album is opened where it is, not copied onto itself. The folder's
    // closing slash keeps a neighbour such as PixelArt2/a.png from passing as inside PixelArt/.
    if (!KZUtils::startWith(file, folder)) {
        target = folder + fileNameOf(file);
        if (!KZUtils::copyFile(file, target)) {
            engine::logError(kTag, "%s: %s", "addToAlbum", "cannot copy the image");
            return;
        }
    }
    xdgOpen(target);
}

std::string DesktopHost::remindersFile() const {
    return engine::FileUtils::getInstance()->getWritablePath() + "notifications.txt";
}

std::vector<Reminder> DesktopHost::loadReminders() const {
    return ReminderFile(remindersFile()).load();
}

void DesktopHost::saveReminders(const std::vector<Reminder>& reminders) const {
    ReminderFile(remindersFile()).save(reminders);
}

void DesktopHost::addReminder(const std::string& text) {
    ReminderFile(remindersFile()).add(text, static_cast<std::int64_t>(std::time(nullptr)));
}

// Runs once at install and then from the timer. The result counts the reminders that were due,
// whether or not they could be displayed.
int DesktopHost::showDueNotifications(std::int64_t nowSeconds) {
    const std::vector<Reminder> due = ReminderFile(remindersFile()).takeDue(nowSeconds);
    const bool canShow = !detail::findExecutable("notify-send").empty();
    for (const Reminder& r : due) {
        if (canShow) {
            // The "--" ends the options, so a message that starts with a dash is still taken as
            // text.
            detail::runDetached({"notify-send", std::string("--app-name=") + kAppName, "--", kAppName, r.message});
        } else {
            engine::logDebug(kTag, "%s: %s", "showDueNotifications", "notify-send is not installed");
        }
    }
    return static_cast<int>(due.size());
}

// The id is made on the first request and stored, so later calls and later runs return the same
// one. It is 16 bytes written as 32 hex digits.
std::string DesktopHost::deviceId() {
    engine::SettingsStore* store = engine::SettingsStore::getInstance();
    std::string id = store->getStringForKey(kDeviceIdKey, "");
    if (!id.empty()) {
        return id;
    }
    unsigned char bytes[16] = {};
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked for, so each round requests only what is still
    // missing.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    for (unsigned char b : bytes) {
        // The high four bits come first, so the byte 0x3f is written as "3f".
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    store->setStringForKey(kDeviceIdKey, id);
    return id;
}

// The folder is made on first use and kept for the life of the host object. After a failure the
// member stays empty, so the caller gets an empty string and the next call tries again.
std::string DesktopHost::tempFolder() {
    if (tempFolder_.empty()) {
        std::string pattern = envOr("TMPDIR", "/tmp") + "/pixelart-XXXXXX";
        // mkdtemp writes the real name over the six X in place, so it needs a string that can be
        // changed.
        if (::mkdtemp(pattern.data()) != nullptr) {
            ::chmod(pattern.c_str(), 0700);
            tempFolder_ = pattern + "/";
        } else {
            engine::logError(kTag, "%s: %s", "tempFolder", "cannot make a private temporary folder");
        }
    }
    return tempFolder_;
}

}  // namespace host
