#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/utils/KZHost.h"
#include "host/HostText.h"

namespace host {

/// The host for a person at a Linux desktop.
///
/// - Photo album (code 30, "OPEN_ALBUM"): the desktop portal's file chooser over D-Bus (the gdbus tool) when a
///   session bus offers it, else zenity or kdialog when installed, else a message saying that an image can be
///   dropped on the window. A file dropped on the window is always accepted. The chosen file comes back as the
///   pending callback. Camera ("OPEN_CAMERA"): a message that there is none, offering the album.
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
class DesktopHost : public framework::KZHost {
public:
    DesktopHost();
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    /// Makes a process-wide desktop host the bridge's host (ads off), watches SDL for dropped files, shows the
    /// reminders that fell due while the game was closed and checks for due ones every 30 s. Call once the view
    /// exists; a second call returns the same host.
    static DesktopHost* install();
    /// Undoes install (the bridge is left without a host).
    static void uninstall();
    static DesktopHost* getInstance();

    void actionVoid(int code, const std::string& text) override;
    void actionVoidCallback(int type, int code, const std::string& text) override;
    std::string actionRetString(int code, const std::string& text) override;

    /// A file dropped on the window: answered as a photo of the last photo request (type 4012 before any).
    void fileDropped(const std::string& path);
    /// Shows (notify-send) and forgets the reminders due at nowSeconds (seconds since 1970); returns how many.
    int showDueNotifications(std::int64_t nowSeconds);
    /// The folder shared and album images go to: the pictures folder + "PixelArt/" (created).
    static std::string albumFolder();
    /// The address xdg-open gets for an e-mail.
    static std::string mailtoUrl(const std::string& to, const std::string& subject, const std::string& body);

    /// A reminder kept in the file.
    using Reminder = host::Reminder;
    std::vector<Reminder> loadReminders() const;

private:
    void openAlbum(int type);
    void openCamera(int type);
    void share(const std::string& text);
    void addToAlbum(const std::string& file);
    void openUrl(const std::string& url);
    void addReminder(const std::string& text);
    void saveReminders(const std::vector<Reminder>& reminders) const;
    std::string remindersFile() const;
    std::string deviceId();
    std::string tempFolder();
    void messageBox(int type, int code, const std::string& text);

    int lastPhotoType_ = 4012;
    std::string tempFolder_;
};

}  // namespace host
