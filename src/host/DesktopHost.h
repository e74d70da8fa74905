#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/HostText.h"
#include "host/PlatformHost.h"

namespace host {

/// The host for a person at a Linux desktop.
///
/// - Photo album (code 30, "OPEN_ALBUM"): the desktop portal's file chooser over D-Bus (the gdbus tool) when a
///   session bus offers it, else zenity or kdialog when installed, else a message saying that an image can be
///   dropped on the window. The chosen file comes back as the pending callback. Camera ("OPEN_CAMERA"): a message
///   that there is none, offering the album.
/// - A file dropped on the window answers the photo request while one waits (asked, and neither answered nor
///   cancelled in the chooser); any other drop goes to the bridge as a dropped file (KZUtils::fileDropped), which
///   the game opens as a photo to import from wherever the player is.
/// - Share (8) and the system album (5, 17): the image goes into the pictures folder under "PixelArt/" and is opened
///   with xdg-open; the share text goes to the clipboard.
/// - Web pages (1, http and https only) and e-mail (2, a mailto: address with percent-encoded parts): xdg-open.
/// - Message boxes (3, 7, 27): SDL message boxes; the choice comes back as the pending callback ("1"/"0" for
///   yes/no, the button number 1-3 for three buttons, "1" for one).
/// - Local notifications (49, 50): kept in "notifications.txt" of the writable folder and shown with notify-send
///   when they fall due, also at the next start when the game was closed then.
/// - Facts: uptime (80) from the boot-time clock, network (64) and Wi-Fi (104) from the system's interfaces, a
///   random device id (105, 112) made once and kept in the settings store, the build's version (18), a private
///   temporary folder (40, made 0700). No ads: code 39 answers "1". Vibration does nothing.
///
/// Every program is started with an argument vector, never through a shell. Engine thread only, except that the
/// file choosers wait on a worker thread and hand their answer back through the run-on-main-thread queue.
class DesktopHost : public PlatformHost {
public:
    DesktopHost();
    ~DesktopHost() override;

    /// Makes a process-wide desktop host the bridge's host (ads off), watches SDL for dropped files, shows the
    /// reminders that fell due while the game was closed and checks for due ones every 30 s. Call once the view
    /// exists; a second call returns the same host.
    static DesktopHost* install();
    /// Undoes install (the bridge is left without a host).
    static void uninstall();
    static DesktopHost* getInstance();

    /// A file dropped on the window: the answer of the waiting photo request when it is a regular file, else
    /// KZUtils::fileDropped. An empty path does nothing.
    void fileDropped(const std::string& path);
    /// A photo request is waiting for its answer.
    bool isPhotoRequestWaiting() const { return photoRequest_ != nullptr && photoRequest_->waiting; }
    /// The folder shared and album images go to: the pictures folder + "PixelArt/" (created).
    static std::string albumFolder();
    /// The address xdg-open gets for an e-mail.
    static std::string mailtoUrl(const std::string& to, const std::string& subject, const std::string& body);

    /// A reminder kept in the file.
    using Reminder = host::Reminder;

private:
    /// One photo request; the chooser's thread answers through it, so a late answer of an older request leaves a
    /// newer one waiting.
    struct PhotoRequest {
        bool waiting = true;  // engine thread only
    };
    void openAddress(const std::string& address) override;
    void share(const std::string& image, const std::string& message) override;
    void addToAlbum(const std::string& file) override;
    std::string album() override { return albumFolder(); }
    void requestPhoto(int type, bool camera) override;
    void showMessageBox(const MessageBoxRequest& box, std::function<void(int)> answer) override;
    void showNotification(const std::string& message) override;
    bool isOnline(bool wirelessOnly) override;
    std::int64_t uptimeSeconds() override;
    void fillRandom(unsigned char* bytes, size_t size) override;
    std::string makeTempFolder() override;
    void openAlbum(int type);
    void openCamera(int type);

    std::shared_ptr<PhotoRequest> photoRequest_;
};

}  // namespace host
