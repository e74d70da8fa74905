#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/utils/KZHost.h"
#include "host/HostText.h"

namespace host {

/// What the desktop and the web host answer alike: the bridge's codes sent to the platform's parts, the answers that
/// are the same everywhere (version, no ads, no video player), the reminders file, the device id kept in the settings
/// store and the private temporary folder. Each host fills in the parts its platform does its own way.
class PlatformHost : public framework::KZHost {
public:
    /// Removes the private temporary folder with whatever is in it (the share image; shared and album copies go
    /// elsewhere).
    ~PlatformHost() override;
    PlatformHost(const PlatformHost&) = delete;
    PlatformHost& operator=(const PlatformHost&) = delete;

    void actionVoid(int code, const std::string& text) override;
    void actionVoidCallback(int type, int code, const std::string& text) override;
    std::string actionRetString(int code, const std::string& text) override;

    /// Shows and forgets the reminders due at nowSeconds (seconds since 1970); returns how many.
    int showDueNotifications(std::int64_t nowSeconds);
    std::vector<Reminder> loadReminders() const;

protected:
    /// The words a host answers about itself.
    struct Names {
        const char* platform;     // codes 33 and 107
        const char* system;       // code 106
        const char* deviceIdKey;  // the settings key the device id is kept under
    };
    explicit PlatformHost(Names names) : names_(names) {}

    /// Opens a web page (already checked and encoded) or a mailto: address.
    virtual void openAddress(const std::string& address) = 0;
    /// Share (8): the image to share ("" for none) and the message.
    virtual void share(const std::string& image, const std::string& message) = 0;
    /// The system album (17): puts the image there.
    virtual void addToAlbum(const std::string& file) = 0;
    /// The folder code 5 names, "" when there is none.
    virtual std::string album() = 0;
    /// A photo request (30) of the callback type; the camera when `camera`, else the album.
    virtual void requestPhoto(int type, bool camera) = 0;
    /// Shows the box; `answer` gets the chosen button (0-based) once the player chose one.
    virtual void showMessageBox(const MessageBoxRequest& box, std::function<void(int)> answer) = 0;
    /// Shows one due reminder.
    virtual void showNotification(const std::string& message) = 0;
    /// A network is up (codes 64 and 104; `wirelessOnly` for 104).
    virtual bool isOnline(bool wirelessOnly) = 0;
    /// Code 80, in seconds.
    virtual std::int64_t uptimeSeconds() = 0;
    /// Fills the bytes from the platform's random source.
    virtual void fillRandom(unsigned char* bytes, size_t size) = 0;
    /// Makes a new private folder; its path with a trailing "/", "" when none could be made.
    virtual std::string makeTempFolder() = 0;
    /// After a reminder was added to the file (now in seconds since 1970).
    virtual void reminderAdded(const Reminder& /*added*/, std::int64_t /*nowSeconds*/) {}
    /// Before the reminders are all forgotten (49).
    virtual void remindersCleared() {}

    /// The private temporary folder (made at the first call, removed with the host), "" when none could be made.
    std::string tempFolder();
    std::string remindersFile() const;

    int lastPhotoType_ = 4012;

private:
    void openUrl(const std::string& url);
    void messageBox(int type, int code, const std::string& text);
    std::string deviceId();

    Names names_;
    std::string tempFolder_;
};

}  // namespace host
