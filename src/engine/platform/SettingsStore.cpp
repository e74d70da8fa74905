#include "engine/platform/SettingsStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PersistentStorage.h"

namespace engine {

namespace {

constexpr const char* kTag = "SettingsStore";
constexpr const char* kDefaultFileName = "settings.sqlite";

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Whole-text number parsing; surrounding blanks are allowed, anything else makes the text "not a number".
bool parseDouble(const std::string& text, double& out) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') {
        ++begin;
    }
    if (*begin == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(begin, &end);
    if (end == begin) {
        return false;
    }
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    if (end != text.c_str() + text.size()) {
        return false;  // trailing garbage or an embedded NUL
    }
    if (!std::isfinite(value)) {
        return false;  // "nan", "inf" and overflowing literals are no numbers a caller can use
    }
    out = value;
    return true;
}

int clampToInt(double value, int fallback) {
    if (std::isnan(value)) {
        return fallback;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);  // truncates toward zero
}

int clampToInt(sqlite3_int64 value) {
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string formatReal(double value) {
    // Shortest text that reads back to the same double.
    return shortestNumberText(value);
}

std::string timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
    return buffer;
}

/// One stored value as read back from the table, before conversion to the asked type.
struct Stored {
    int type = SQLITE_NULL;  // SQLITE_NULL when the key is absent
    sqlite3_int64 integer = 0;
    double real = 0.0;
    std::string text;
};

class SqliteSettingsStore final : public SettingsStore {
public:
    ~SqliteSettingsStore() override { close(); }

    /// Opens (or creates) the store file; a damaged file is set aside and a fresh one started.
    bool open(const std::string& path) {
        path_ = path;
        int rc = openConnection();
        if (rc == SQLITE_OK) {
            return true;
        }
        if (isDamageCode(rc) && setAsideDamagedFile()) {
            rc = openConnection();
            if (rc == SQLITE_OK) {
                return true;
            }
        }
        if (mayOpenReadOnly(rc) && fileExists(path_)) {
            const int readOnlyRc = openReadOnlyCopy();
            if (readOnlyRc == SQLITE_OK) {
                logError(kTag,
                         "the settings store \"%s\" cannot be written (%s): the saved settings are read, but "
                         "changes will not be kept after this run",
                         path_.c_str(), sqlite3_errstr(rc));
                return true;
            }
            close();
        }
        logError(kTag, "cannot open the settings store \"%s\": %s", path_.c_str(), sqlite3_errstr(rc));
        close();
        return false;
    }

    bool getBoolForKey(const std::string& key, bool defaultValue) override {
        Stored v = read(key);
        switch (v.type) {
            case SQLITE_INTEGER:
                return v.integer != 0;
            case SQLITE_FLOAT:
                return v.real != 0.0;
            case SQLITE_TEXT: {
                std::string lower = lowerCase(v.text);
                if (lower == "true" || lower == "yes") {
                    return true;
                }
                if (lower == "false" || lower == "no") {
                    return false;
                }
                double number = 0.0;
                return parseDouble(v.text, number) ? number != 0.0 : defaultValue;
            }
            default:
                return defaultValue;
        }
    }

    int getIntegerForKey(const std::string& key, int defaultValue) override {
        Stored v = read(key);
        switch (v.type) {
            case SQLITE_INTEGER:
                return clampToInt(v.integer);
            case SQLITE_FLOAT:
                return clampToInt(v.real, defaultValue);
            case SQLITE_TEXT: {
                double number = 0.0;
                return parseDouble(v.text, number) ? clampToInt(number, defaultValue) : defaultValue;
            }
            default:
                return defaultValue;
        }
    }

    float getFloatForKey(const std::string& key, float defaultValue) override {
        Stored v = read(key);
        double fallback = defaultValue;
        return static_cast<float>(toDouble(v, fallback));
    }

    double getDoubleForKey(const std::string& key, double defaultValue) override {
        return toDouble(read(key), defaultValue);
    }

    std::string getStringForKey(const std::string& key, const std::string& defaultValue) override {
        Stored v = read(key);
        switch (v.type) {
            case SQLITE_INTEGER:
                return std::to_string(v.integer);
            case SQLITE_FLOAT:
                return formatReal(v.real);
            case SQLITE_TEXT:
                return v.text;
            default:
                return defaultValue;
        }
    }

    bool setBoolForKey(const std::string& key, bool value) override {
        return write(key, [value](sqlite3_stmt* s) { return sqlite3_bind_int(s, 2, value ? 1 : 0); });
    }
    bool setIntegerForKey(const std::string& key, int value) override {
        return write(key, [value](sqlite3_stmt* s) { return sqlite3_bind_int(s, 2, value); });
    }
    bool setFloatForKey(const std::string& key, float value) override {
        return write(key, [value](sqlite3_stmt* s) { return sqlite3_bind_double(s, 2, static_cast<double>(value)); });
    }
    bool setDoubleForKey(const std::string& key, double value) override {
        return write(key, [value](sqlite3_stmt* s) { return sqlite3_bind_double(s, 2, value); });
    }
    bool setStringForKey(const std::string& key, const std::string& value) override {
        return write(key, [&value](sqlite3_stmt* s) {
            return sqlite3_bind_text64(s, 2, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        });
    }

    bool hasKey(const std::string& key) override { return read(key).type != SQLITE_NULL; }

    bool deleteValueForKey(const std::string& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!db_) {
            logError(kTag, "the settings store is not open; \"%s\" was not deleted", key.c_str());
            return false;
        }
        int rc = runKeyStatement(remove_, key, nullptr);
        if (rc != SQLITE_DONE) {
            logError(kTag, "cannot delete \"%s\": %s", key.c_str(), sqlite3_errstr(rc));
            return false;
        }
        PersistentStorage::changed();
        return true;
    }

    void flush() override {}

private:
    template <typename Bind>
    bool write(const std::string& key, Bind bind) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!db_) {
            logError(kTag, "the settings store is not open; \"%s\" was not saved", key.c_str());
            return false;
        }
        int rc = runKeyStatement(upsert_, key, bind);
        if (isDamageCode(rc) && !readOnlyCopy_) {
            // The file went bad under us: keep it for inspection and carry on with a fresh store.
            close();
            if (setAsideDamagedFile() && openConnection() == SQLITE_OK) {
                rc = runKeyStatement(upsert_, key, bind);
            }
        }
        if (rc != SQLITE_DONE) {
            logError(kTag, "cannot save \"%s\": %s", key.c_str(), db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            return false;
        }
        PersistentStorage::changed();
        return true;
    }

    Stored read(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        Stored out;
        if (!db_) {
            return out;
        }
        int rc = runKeyStatement(select_, key, [&out](sqlite3_stmt* s) {
            out.type = sqlite3_column_type(s, 0);
            switch (out.type) {
                case SQLITE_INTEGER:
                    out.integer = sqlite3_column_int64(s, 0);
                    break;
                case SQLITE_FLOAT:
                    out.real = sqlite3_column_double(s, 0);
                    break;
                case SQLITE_TEXT: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                    out.text.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
                    break;
                }
                default:
                    out.type = SQLITE_NULL;  // blobs and nulls are not values this store writes
                    break;
            }
            return SQLITE_OK;
        });
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            logError(kTag, "cannot read \"%s\": %s", key.c_str(), sqlite3_errmsg(db_));
            out.type = SQLITE_NULL;
        }
        return out;
    }

    // Binds the key as parameter 1; for the upsert `extra` binds the value, for the select it reads the row.
    template <typename Extra>
    int runKeyStatement(sqlite3_stmt* stmt, const std::string& key, Extra extra) {
        int rc = sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (rc == SQLITE_OK && stmt == upsert_) {
            rc = extra(stmt);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW && stmt == select_) {
                extra(stmt);
                rc = sqlite3_step(stmt);  // the key is the primary key: one row at most
            }
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc;
    }
    int runKeyStatement(sqlite3_stmt* stmt, const std::string& key, std::nullptr_t) {
        return runKeyStatement(stmt, key, [](sqlite3_stmt*) { return SQLITE_OK; });
    }

    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    // Failures of the read-write open that a read-only file or folder gives (no permission, no journal file can be
    // made); a file held by another store or a damaged one is no case for reading only.
    static bool mayOpenReadOnly(int rc) {
        const int primary = rc & 0xff;
        return primary == SQLITE_READONLY || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ||
               primary == SQLITE_PERM;
    }

    // The file as a URI that opens it immutable: no locks and no journal files, which a read-only folder cannot
    // hold. Only the characters that mean something in a URI are escaped.
    std::string immutableUri() const {
        std::string uri = "file:";
        for (char c : path_) {
            if (c == '%' || c == '?' || c == '#') {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
                uri += escaped;
            } else {
                uri += c;
            }
        }
        return uri + "?immutable=1";
    }

    // A store the player cannot write: its saved settings are copied into memory, where this run's changes go.
    // A plain read-only open comes first, since it also reads a journal left by a killed run; where no journal can
    // be made, the immutable open reads the file alone.
    int openReadOnlyCopy() {
        close();
        sqlite3* source = nullptr;
        int rc = SQLITE_CANTOPEN;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::string name = attempt == 0 ? path_ : immutableUri();
            const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (attempt == 0 ? 0 : SQLITE_OPEN_URI);
            rc = sqlite3_open_v2(name.c_str(), &source, flags, nullptr);
            if (rc == SQLITE_OK) {
                rc = sqlite3_exec(source, "SELECT count(*) FROM settings", nullptr, nullptr, nullptr);
            }
            if (rc == SQLITE_OK) {
                break;
            }
            sqlite3_close_v2(source);
            source = nullptr;
        }
        if (rc != SQLITE_OK) {
            return rc;
        }
        rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_backup* backup = sqlite3_backup_init(db_, "main", source, "main");
            rc = backup == nullptr ? sqlite3_errcode(db_) : sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
        sqlite3_close_v2(source);
        if (rc == SQLITE_OK) {
            rc = setUpConnection();
        }
        readOnlyCopy_ = rc == SQLITE_OK;
        return rc;
    }

    int openConnection() {
        close();
        int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            return rc;
        }
        return setUpConnection();
    }

    int setUpConnection() {
        int rc = SQLITE_OK;
        sqlite3_extended_result_codes(db_, 1);
        // Another process holding the file briefly (a second instance closing) should not fail a write.
        sqlite3_busy_timeout(db_, 2000);
        // WAL with a full sync per commit: one fdatasync per write, so neither a killed process nor a power cut
        // loses a completed write. Measured here at about a third of the cost of a rollback journal (three syncs).
        // The exclusive lock keeps the WAL index in our memory (no shared-memory file to map).
        const char* setup[] = {
            "PRAGMA locking_mode=EXCLUSIVE",
            "PRAGMA journal_mode=WAL",
            "PRAGMA synchronous=FULL",
            "PRAGMA quick_check",
            "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
        };
        for (const char* sql : setup) {
            rc = checkedExec(sql);
            if (rc != SQLITE_OK) {
                return rc;
            }
        }
        rc = prepare("SELECT value FROM settings WHERE key=?1", &select_);
        if (rc == SQLITE_OK) {
            rc = prepare("INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value=?2",
                         &upsert_);
        }
        if (rc == SQLITE_OK) {
            rc = prepare("DELETE FROM settings WHERE key=?1", &remove_);
        }
        if ((rc & 0xff) == SQLITE_ERROR) {
            // A database, but its settings table is not one we can use (no unique key, other columns, a view): as
            // useless as a damaged file, and left in place it would keep every later run from saving anything.
            logError(kTag, "the settings store \"%s\" has a table layout of its own: %s", path_.c_str(),
                     sqlite3_errmsg(db_));
            return SQLITE_CORRUPT;
        }
        return rc;
    }

    // Like exec, but a quick_check that reports problems counts as damage.
    int checkedExec(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            return rc;
        }
        bool isCheck = std::string_view(sql) == "PRAGMA quick_check";
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (isCheck) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                if (!text || std::string_view(text) != "ok") {
                    logError(kTag, "settings store check: %s", text ? text : "(no text)");
                    sqlite3_finalize(stmt);
                    return SQLITE_CORRUPT;
                }
            }
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    int prepare(const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    }

    void close() {
        for (sqlite3_stmt** stmt : {&select_, &upsert_, &remove_}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
        if (db_) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        readOnlyCopy_ = false;
    }

    // Renames the damaged file (and its journal files, which belong to it) aside so nothing is lost.
    bool setAsideDamagedFile() {
        close();
        std::string aside = path_ + ".damaged-" + timeStamp();
        for (int n = 2; fileExists(aside); ++n) {
            aside = path_ + ".damaged-" + timeStamp() + "-" + std::to_string(n);
        }
        if (!FileUtils::renameFile(path_, aside)) {
            logError(kTag, "the settings store \"%s\" is damaged and cannot be moved aside", path_.c_str());
            return false;
        }
        for (const char* suffix : {"-wal", "-journal"}) {
            if (fileExists(path_ + suffix)) {
                FileUtils::renameFile(path_ + suffix, aside + suffix);
            }
        }
        FileUtils::removeFile(path_ + "-shm");
        logError(kTag, "the settings store \"%s\" was damaged; it was moved to \"%s\" and a fresh store started",
                 path_.c_str(), aside.c_str());
        return true;
    }

    double toDouble(const Stored& v, double defaultValue) {
        switch (v.type) {
            case SQLITE_INTEGER:
                return static_cast<double>(v.integer);
            case SQLITE_FLOAT:
                return v.real;
            case SQLITE_TEXT: {
                double number = 0.0;
                return parseDouble(v.text, number) ? number : defaultValue;
            }
            default:
                return defaultValue;
        }
    }

    std::mutex mutex_;
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    // True when db_ is an in-memory copy of a store that cannot be written.
    bool readOnlyCopy_ = false;
};

std::mutex gInstanceMutex;
std::unique_ptr<SqliteSettingsStore> gInstance;

}  // namespace

SettingsStore* SettingsStore::getInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance) {
        auto store = std::make_unique<SqliteSettingsStore>();
        std::string path = FileUtils::getInstance()->getWritablePath() + kDefaultFileName;
        if (!store->open(path)) {
            // Keep the game running on a store that lives only as long as the process.
            logError(kTag, "settings will not be kept after this run");
            store->open(":memory:");
        }
        gInstance = std::move(store);
    }
    return gInstance.get();
}

void SettingsStore::destroyInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    gInstance.reset();
}

bool SettingsStore::openInstanceAt(const std::string& path) {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    gInstance.reset();
    auto store = std::make_unique<SqliteSettingsStore>();
    if (!store->open(path)) {
        return false;
    }
    gInstance = std::move(store);
    return true;
}

std::unique_ptr<SettingsStore> SettingsStore::openAt(const std::string& path) {
    auto store = std::make_unique<SqliteSettingsStore>();
    if (!store->open(path)) {
        return nullptr;
    }
    return store;
}

}  // namespace engine
