#pragma once

#include <memory>
#include <string>

namespace engine {

/// The player's key-value settings (bool, int, float, double, text), kept in an SQLite file in the writable folder.
/// Every write is on disk before it returns, so a killed process loses no completed write. A key that was never
/// written answers the given default. A damaged store file (or a database whose settings table is laid out
/// otherwise) is set aside (renamed) with an error line and a fresh store is started. A store file that cannot be
/// written (read-only file or folder) is read into memory with an error line saying that changes will not be kept:
/// this run sees its own writes, and the file stays as it was.
///
/// Values keep their SQLite storage class (bool and int as integers, float and double as reals, text as text), and a
/// get of another type converts: integer/real -> bool is "not zero"; real -> int truncates toward zero and clamps to
/// the int range; integer/real -> text is the decimal form (bools read back as "1"/"0"); text -> number must be a
/// whole number literal (blanks around it allowed) and text -> bool also takes "true"/"yes"/"false"/"no" in any case.
/// Text that does not convert answers the default.
class SettingsStore {
public:
    /// The process-wide store, opened on first use at FileUtils' writable path + "settings.sqlite".
    static SettingsStore* getInstance();
    /// Closes the process-wide store; the next getInstance() opens it again (tests point it elsewhere first).
    static void destroyInstance();
    /// Opens the process-wide store at this file instead (closing any open one). Returns false when it cannot.
    static bool openInstanceAt(const std::string& path);
    /// A separate store on this file (not the process-wide one), or null when it cannot be opened. Only one open
    /// store per file at a time: each holds its file exclusively.
    static std::unique_ptr<SettingsStore> openAt(const std::string& path);

    virtual ~SettingsStore() = default;

    virtual bool getBoolForKey(const std::string& key, bool defaultValue = false) = 0;
    virtual int getIntegerForKey(const std::string& key, int defaultValue = 0) = 0;
    virtual float getFloatForKey(const std::string& key, float defaultValue = 0.0f) = 0;
    virtual double getDoubleForKey(const std::string& key, double defaultValue = 0.0) = 0;
    virtual std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") = 0;

    /// Each write answers whether the store took it: false, with an error line naming the key and the reason, when
    /// it could not be saved (full disk, no permission, the store not open). A caller that must keep several keys in
    /// step checks it; the store never reports a failed write as a broken invariant.
    virtual bool setBoolForKey(const std::string& key, bool value) = 0;
    virtual bool setIntegerForKey(const std::string& key, int value) = 0;
    virtual bool setFloatForKey(const std::string& key, float value) = 0;
    virtual bool setDoubleForKey(const std::string& key, double value) = 0;
    virtual bool setStringForKey(const std::string& key, const std::string& value) = 0;

    /// True when the key has been written (with any type).
    virtual bool hasKey(const std::string& key) = 0;
    /// False, with an error line, when the deletion could not be saved.
    virtual bool deleteValueForKey(const std::string& key) = 0;
    /// Writes are already durable; flush exists for callers that expect it and does nothing more.
    virtual void flush() = 0;
};

}  // namespace engine
