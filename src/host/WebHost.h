#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/HostText.h"
#include "host/PlatformHost.h"

namespace host {

/// The host for a player in a web browser (the Emscripten build; its page side is web/WebHost.js).
///
/// - Photo album (code 30, "OPEN_ALBUM") and camera ("OPEN_CAMERA"): the browser's file picker (a hidden file input
///   for images; the camera one asks for the camera where the device has one). An image dropped on the canvas is
///   always accepted. The file's bytes go into a private temporary folder of the in-memory file system under a name
///   the host makes, and that file comes back as the pending callback. A cancelled picker answers nothing (the page
///   does not hear of it), so the request stays open for a drop. A dropped image with no request open goes to the
///   bridge as a dropped file (KZUtils::fileDropped), as on the desktop.
/// - Share (8) and the system album (5, 17): the image is downloaded; share also offers the browser's share sheet
///   with the file and the message where the browser can share files.
/// - Web pages (1, http and https only) open in a new tab; e-mail (2) opens a mailto: address with percent-encoded
///   parts.
/// - Message boxes (3, 7, 27): the kit's modal dialog over the running scene; the choice comes back as the pending
///   callback ("1"/"0" for yes/no, the button number 1-3 for three buttons, "1" for one).
/// - Local notifications (49, 50): kept in "notifications.txt" of the player's folder (so they outlive the page),
///   shown with the browser's notifications when the player allows them (asked at the first one), by a timer while
///   the page is open and at the next start for those that fell due while it was closed.
/// - Facts: uptime (80, seconds since the page started), network (64, 104) from the browser's online flag, a random
///   device id (105, 112) made once and kept in the settings store, the build's version (18), a private temporary
///   folder (40). No ads: code 39 answers "1". Vibration does nothing.
///
/// Engine thread only; the browser's events reach it on that thread.
class WebHost : public PlatformHost {
public:
    WebHost();
    ~WebHost() override;

    /// Makes a process-wide web host the bridge's host (ads off), adds the file input and the canvas's drop target
    /// to the page, and shows the reminders that fell due while the page was closed. A second call returns the
    /// same host.
    static WebHost* install();
    /// Undoes install (the bridge is left without a host).
    static void uninstall();
    static WebHost* getInstance();

    /// A picked or dropped file from the page: its name there (only its extension is used) and its bytes. Written
    /// into the temporary folder and answered as a photo of the open photo request, or, with none open, handed to
    /// the bridge as a dropped file. Returns the file written, "" when nothing could be.
    std::string photoReceived(const std::string& name, const unsigned char* bytes, size_t size);

private:
    void openAddress(const std::string& address) override;
    void share(const std::string& image, const std::string& message) override;
    void addToAlbum(const std::string& file) override;
    std::string album() override;
    void requestPhoto(int type, bool camera) override;
    void showMessageBox(const MessageBoxRequest& box, std::function<void(int)> answer) override;
    void showNotification(const std::string& message) override;
    bool isOnline(bool wirelessOnly) override;
    std::int64_t uptimeSeconds() override;
    void fillRandom(unsigned char* bytes, size_t size) override;
    std::string makeTempFolder() override;
    void reminderAdded(const Reminder& added, std::int64_t nowSeconds) override;
    void remindersCleared() override;
    void download(const std::string& file, const std::string& message, bool offerShare);

    int photoCount_ = 0;
    bool photoAsked_ = false;  // a photo request not answered yet
};

}  // namespace host
