/*
 * Takes content updates through their whole course: size request, download, unpacking, activation
 * and the next start. Packages are written into a temporary folder and served by the real content
 * server, by nginx, or by a raw socket server that misbehaves on purpose. The fixture pumps the
 * engine until the version manager reports an end, collecting its records through event listeners.
 * The tests then look at the files on disk, the stored version, the search paths, and the text the
 * game would actually show.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "NetTestSupport.h"
#include "data/MessageText.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "network/NetworkPortal.h"
#include "network/PackageWriter.h"
#include "network/VersionManager.h"

using network::VersionManager;

namespace {

// The text goes into the attribute unescaped, so it must not contain quotes, ampersands or angle
// brackets.
std::string messageTable(const std::string& foodText) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_TABLE>\n    <row Key=\"main:food\" Text=\"" + foodText +
           "\"/>\n</XML_TABLE>\n";
}

// Writes a zip of (name, bytes) entries; a name starting with "@" is a symbolic link entry.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    network::PackageWriter zip;
    // A failed ASSERT leaves only this helper, which must return void for it; the calling test
    // carries on.
    ASSERT_TRUE(zip.open(path));
    for (const auto& [name, bytes] : entries) {
        // The marker is stripped from the stored name, and for a link the bytes are its target.
        bool link = !name.empty() && name[0] == '@';
        ASSERT_TRUE(zip.addEntry(link ? name.substr(1) : name, bytes, link));
    }
    ASSERT_TRUE(zip.close());
}

// A package with an updated message table and enough other files to take a while to send.
void writeGoodPackage(const std::string& path, const std::string& foodText = "Fresh food") {
    std::vector<std::pair<std::string, std::string>> entries = {
        {"Resources/configXml/MessageTemplate.xml", messageTable(foodText)}};
    std::string noise;
    // The fixed seed yields the same bytes in every run, so the package size does not vary between
    // runs.
    unsigned state = 12345;
    for (int i = 0; i < 400000; ++i) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        noise.push_back(static_cast<char>(state >> 24));  // does not compress, so the zip stays large
    }
    entries.emplace_back("Resources/game/noise.bin", noise);
    writeZip(path, entries);
}

// A server on raw sockets that misbehaves as told: it answers HEAD with a length, then GET per the mode.
class HostileServer {
public:
    // Hang, Garbage and Error500 already spoil the HEAD request. The other two answer HEAD
    // properly and misbehave only on the GET after it.
    enum class Mode { Hang, Garbage, Error500, CloseMidBody, LongerThanAnnounced };

    HostileServer(Mode mode, std::string body) : mode_(mode), body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the system picks a free one, which getsockname reads back below.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Starts only once the socket listens and the port is known, so url() can be used as soon
        // as the constructor returns.
        thread_ = std::thread([this] { run(); });
    }
    // The order matters: the thread still polls the socket until it has been joined, so the socket
    // is closed last.
    ~HostileServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url(const std::string& file) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/packages/" + file;
    }

private:
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit lets the loop notice stop_ even when nobody connects. Clients are
            // served one after another on this thread.
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            int client = ::accept(fd_, nullptr, nullptr);
            if (client >= 0) {
                serve(client);
                ::close(client);
            }
        }
    }
    // The exclamation mark stops GCC's warning about the unused result, which the cast alone would
    // not.
    void send(int client, const std::string& bytes) { (void)!::write(client, bytes.data(), bytes.size()); }
    void serve(int client) {
        std::string request;
        char buffer[4096];
        // A request may arrive in several pieces; the blank line marks the end of its headers.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            request.append(buffer, static_cast<size_t>(got));
        }
        std::string length = std::to_string(body_.size());
        if (mode_ == Mode::Hang) {
            // Never answers; waits for the client to give up.
            while (!stop_) {
                pollfd p{client, POLLIN, 0};
                // A read of zero or less means the client has closed or lost the connection;
                // anything else it sends is dropped.
                if (::poll(&p, 1, 20) > 0 && ::read(client, buffer, sizeof buffer) <= 0) {
                    return;
                }
            }
            return;
        }
        if (mode_ == Mode::Garbage) {
            send(client, "SPEAKING NONSENSE\r\n\x01\x02\x03\r\n\r\n");
            return;
        }
        if (mode_ == Mode::Error500) {
            send(client, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\nConnection: close\r\n\r\noops!");
            return;
        }
        bool head = request.rfind("HEAD", 0) == 0;
        if (head) {
            // An honest length with no body, as HEAD requires, so the client goes on to the GET.
            send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n");
            return;
        }
        if (mode_ == Mode::CloseMidBody) {
            send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n");
            // Sends 40 % of the promised bytes, 400 of 1000 for instance, and then run() closes
            // the connection.
            send(client, body_.substr(0, body_.size() * 4 / 10));
            return;
        }
        // Longer than announced: no length this time, and more bytes than the header-only answer said.
        send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        // With no length given, the body lasts until the connection closes, so the client has to
        // notice by itself that 50000 bytes too many arrive.
        send(client, body_ + std::string(50000, 'x'));
    }

    Mode mode_;
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    // Written by the test's thread and read by the server's, hence atomic. The mode and body do
    // not change after construction.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Gives each test its own game folders and records what the version manager announces. A test
// writes packages, calls runUpdate one or more times, and may call restart to see what a fresh
// start makes of the files left behind.
class ContentUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::createDirectory(packages());
        auto& events = engine::Director::getInstance()->getEventDispatcher();
        listener_ = events.addCustomEventListener("NotifVersionManager", [this](engine::EventCustom* event) {
            // Stores a copy, so the record remains usable after the event has been delivered.
            records_.push_back(*static_cast<network::NotifVersionManager*>(event->getUserData()));
        });
        successListener_ =
            events.addCustomEventListener("NotifUpdateSuccess", [this](engine::EventCustom*) { ++successes_; });
    }
    // The listeners capture this fixture, and the dispatcher is reached through a shared instance,
    // so leaving them registered would let a later event call into a destroyed object.
    void TearDown() override {
        auto& events = engine::Director::getInstance()->getEventDispatcher();
        events.removeEventListener(listener_);
        events.removeEventListener(successListener_);
    }

    std::string packages() const { return game_.dir().file("packages/"); }
    std::string storage(const std::string& version) const { return game_.writable() + "upgrade/" + version + "/"; }

    // Runs one update to its end; returns the final record (kind 2 done, 3 failed).
    network::NotifVersionManager runUpdate(const std::string& url, const std::string& version, const std::string& file,
                                           std::uint64_t maxTotalBytes = 1ull << 30) {
        // Only the records start afresh; successes_ keeps counting through the whole test.
        records_.clear();
        VersionManager* manager = VersionManager::getInstance();
        network::DownloadOptions quick;
        quick.connectionTimeout = 5;
        // Together with the next line this gives up on a transfer that stays silent for about a
        // second, which keeps the hanging server from using up the wait below.
        quick.lowSpeedBytes = 1;
        quick.lowSpeedSeconds = 1;
        manager->setDownloadOptions(quick);
        network::UnpackLimits limits;
        // 1 MiB per file: the 400000 bytes of noise fit, the 3 MiB of zeros in the bomb package do
        // not.
        limits.maxEntryBytes = 1 << 20;
        limits.maxTotalBytes = maxTotalBytes;
        manager->setUnpackLimits(limits);
        // Options, limits and version details are all set before the start.
        manager->setNewVersionInfo(url, version, 0, file, "");
        manager->startUpgradeDownloads();
        // Kind 1 records report progress, so the first record of another kind ends the wait. The
        // listener adds them while the engine is pumped.
        bool ended = nettest::pumpUntil([this] { return !records_.empty() && records_.back().kind != 1; }, 20);
        EXPECT_TRUE(ended);
        // If the wait ran out there may be no record at all, and back() on an empty vector is
        // undefined.
        return ended ? records_.back() : network::NotifVersionManager{};
    }
    // The first reported percentage shows where a transfer began: about 40 for a resumed one, and
    // -1 if no progress was reported.
    float firstProgress() const {
        for (const auto& r : records_) {
            if (r.kind == 1) {
                return r.percent;
            }
        }
        return -1;
    }
    std::string food() {
        // Drops the loaded tables first, so the text is read again through the current search
        // paths and not from an earlier load.
        VersionManager::releaseAllConfigFilesInMemory();
        return data::messageText("main:food");
    }
    // A new process: the search paths as at launch, then the start-up activation.
    void restart() {
        // The paths must be reset before the new instance is created, because creating it is what
        // adds the installed updates to them.
        VersionManager::destroyInstance();
        game_.restartFileSearchPaths();
        VersionManager::getInstance();
    }

    nettest::GameFolders game_;
    std::vector<network::NotifVersionManager> records_;
    int successes_ = 0;
    engine::EventListenerCustom* listener_ = nullptr;
    engine::EventListenerCustom* successListener_ = nullptr;
};

TEST(VersionManagerRules, ComparesVersionsAsNumbers) {
    EXPECT_EQ(VersionManager::versionCompare("1.2.10", "1.2.9"), 1);
    EXPECT_EQ(VersionManager::versionCompare("1.2.1", "1.2.1"), 0);
    EXPECT_EQ(VersionManager::versionCompare("1.1.9", "1.2.0"), -1);
    // Missing parts count as 0, so "2" is compared as 2.0.0.
    EXPECT_EQ(VersionManager::versionCompare("2", "1.9.9"), 1);
    // A part that is not a number reads as 0 here, whereas isVersionText below rejects such text
    // outright.
    EXPECT_EQ(VersionManager::getVersionElements("3.x.7"), std::make_tuple(3, 0, 7));
    EXPECT_TRUE(network::MyAssetsManager::isVersionText("1.2.10"));
    // The version names a folder under upgrade/, so a text with dots or slashes in the wrong place
    // would point somewhere else. Exactly three numbers are accepted.
    for (const char* bad : {"", "1.2", "1.2.3.4", "../1.2", "1..2", "1.2.a", "1.2.3/"}) {
        EXPECT_FALSE(network::MyAssetsManager::isVersionText(bad)) << bad;
    }
}

TEST_F(ContentUpdateTest, StartUpActivatesInstalledUpdatesOrDropsStaleOnes) {
    // Lays out two installed updates by hand, each with its own text, so the text shown tells
    // which one is in force.
    for (const char* version : {"1.2.10", "1.2.9"}) {
        engine::FileUtils::createDirectory(storage(version) + "Resources/configXml");
        testsupport::writeFile(storage(version) + "Resources/configXml/MessageTemplate.xml",
                               messageTable(std::string("Food of ") + version));
    }
    engine::FileUtils::createDirectory(storage("1.2.11") + ".unpack-1-0/Resources");  // an unpack cut short
    // Above the app's own version, 1.2.1, so the downloaded updates count as current.
    engine::SettingsStore::getInstance()->setStringForKey("GAME_VERSION", "1.2.3");
    restart();
    const auto& paths = engine::FileUtils::getInstance()->getSearchPaths();
    // The two updates and the shipped folder; the unfinished 1.2.11 must not be among them.
    ASSERT_EQ(paths.size(), 3u);
    // By number the newest update is searched first, though "1.2.10" comes before "1.2.9" byte by byte.
    EXPECT_EQ(paths[0], storage("1.2.10") + "Resources/");
    EXPECT_EQ(paths[1], storage("1.2.9") + "Resources/");
    EXPECT_EQ(food(), "Food of 1.2.10");
    // Start-up also clears away the remains of the interrupted unpack.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isDirectoryExist(storage("1.2.11") + ".unpack-1-0"));

    // An app newer than the stored content version drops every downloaded update.
    engine::SettingsStore::getInstance()->setStringForKey("GAME_VERSION", "1.2.0");
    restart();
    // The stored version decides, not the folder names: 1.2.0 is below the app's 1.2.1, so even
    // the folder 1.2.10 goes, and the stored version is raised to the app's.
    EXPECT_EQ(engine::SettingsStore::getInstance()->getStringForKey("GAME_VERSION"), "1.2.1");
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths().size(), 1u);
    EXPECT_EQ(VersionManager::listSubDirsInDirectory(game_.writable() + "upgrade").size(), 2u);  // "." and ".."
    EXPECT_EQ(food(), "Food");
}

TEST_F(ContentUpdateTest, ResumedDownloadInstallsAndShadowsAfterRestart) {
    writeGoodPackage(packages() + "update.zip");
    std::string zip = testsupport::readFile(packages() + "update.zip");
    nettest::ContentServer server;
    ASSERT_TRUE(server.start(game_.dir(), {"--packages", packages()}));

    // The first attempt is cut off at 40 %; the part stays for the next attempt.
    {
        // Cuts off the very bytes the content server offers, so its later answer can continue this
        // part.
        HostileServer cut(HostileServer::Mode::CloseMidBody, zip);
        testsupport::LogCapture log;
        EXPECT_EQ(runUpdate(cut.url("update.zip"), "1.2.5", "update.zip").kind, 3);
        EXPECT_TRUE(log.contains("download of"));
    }
    long long part = engine::FileUtils::getInstance()->getFileSize(storage("1.2.5") + "update.zip.temp");
    // Everything that arrived before the cut must be in the part file, to the byte.
    EXPECT_EQ(part, static_cast<long long>(zip.size() * 4 / 10));
    EXPECT_EQ(food(), "Food");

    // Same version and file name as before, so the manager finds the part left by the first
    // attempt.
    network::NotifVersionManager last = runUpdate(server.base() + "/packages/update.zip", "1.2.5", "update.zip");
    EXPECT_EQ(last.kind, 2);
    // Slightly below 40 to leave room for rounding; a download begun anew would report far less at
    // first.
    EXPECT_GE(firstProgress(), 39.0f);  // resumed bytes count as done
    EXPECT_EQ(successes_, 1);
    EXPECT_EQ(engine::SettingsStore::getInstance()->getStringForKey("GAME_VERSION"), "1.2.5");
    EXPECT_EQ(food(), "Fresh food");
    // The package itself is removed once it has been unpacked.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(storage("1.2.5") + "update.zip"));
    EXPECT_EQ(testsupport::readFile(storage("1.2.5") + "Resources/game/noise.bin").size(), 400000u);

    // So far the update was active only in the running game; now start-up has to find it on disk.
    restart();
    EXPECT_EQ(food(), "Fresh food");
}

// A job replaced while it waits for the package size ends with it: left running, it would go on to download into
// the folder its successor has just installed.
TEST_F(ContentUpdateTest, ReplacedJobStopsBeforeItsDownload) {
    writeGoodPackage(packages() + "update.zip");
    nettest::ContentServer server;
    ASSERT_TRUE(server.start(game_.dir(), {"--packages", packages()}));
    HostileServer silent(HostileServer::Mode::Hang, "");
    testsupport::LogCapture log;
    VersionManager* manager = VersionManager::getInstance();
    network::DownloadOptions quick;
    quick.lowSpeedBytes = 1;
    quick.lowSpeedSeconds = 1;
    manager->setDownloadOptions(quick);
    // The first job gets the same version and file name as its successor, so both would work in
    // the same folder.
    manager->setNewVersionInfo(silent.url("update.zip"), "1.2.5", 0, "update.zip", "");
    ASSERT_TRUE(manager->startUpgradeDownloads());
    // Gives the first job time to send its size request and get stuck in it.
    nettest::pumpFor(0.2);

    EXPECT_EQ(runUpdate(server.base() + "/packages/update.zip", "1.2.5", "update.zip").kind, 2);
    // Past the silent server's low-speed abort, a first job still running would have started its download.
    const std::string part = storage("1.2.5") + "update.zip.temp";
    // The expected result is that the wait runs out: a part file appearing at any moment in that
    // time fails the test.
    EXPECT_FALSE(nettest::pumpUntil([&] { return engine::FileUtils::getInstance()->isFileExist(part); }, 4));
    EXPECT_EQ(food(), "Fresh food");
}

// What a package may unpack to also bounds its download: a server that announces (and sends) more cannot fill the
// player's storage with it.
TEST_F(ContentUpdateTest, DownloadStopsAtThePackageBound) {
    writeGoodPackage(packages() + "update.zip");
    // Makes sure the package is well above the bound of 100000 bytes used below, whatever the
    // compression saved.
    ASSERT_GT(testsupport::readFile(packages() + "update.zip").size(), 300000u);
    nettest::ContentServer server;
    ASSERT_TRUE(server.start(game_.dir(), {"--packages", packages()}));
    testsupport::LogCapture log;
    network::NotifVersionManager last =
        runUpdate(server.base() + "/packages/update.zip", "1.2.5", "update.zip", 100000);
    EXPECT_EQ(last.kind, 3);
    EXPECT_EQ(last.message, "Downloading update files Failed. Please Try Again.");
    // Unlike a transfer that was cut off, this one leaves no part to resume.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(storage("1.2.5") + "update.zip.temp"));
    EXPECT_EQ(food(), "Food");
}

TEST_F(ContentUpdateTest, StaticFileServerServesTheSamePackageWithRanges) {
    if (!nettest::Nginx::available()) {
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    }
    writeGoodPackage(packages() + "update.zip", "Food from a static server");
    nettest::Nginx nginx;
    ASSERT_TRUE(nginx.start(game_.dir(), packages()));
    std::string zip = testsupport::readFile(packages() + "update.zip");
    engine::FileUtils::createDirectory(storage("1.3.0"));
    // Places the first 40 % by hand, as an interrupted attempt would leave it, so the rest must be
    // fetched as a byte range.
    testsupport::writeFile(storage("1.3.0") + "update.zip.temp", zip.substr(0, zip.size() * 4 / 10));

    EXPECT_EQ(runUpdate(nginx.base() + "/update.zip", "1.3.0", "update.zip").kind, 2);
    EXPECT_GE(firstProgress(), 39.0f);
    EXPECT_EQ(food(), "Food from a static server");
}

TEST_F(ContentUpdateTest, CompletePartIsUnpackedWithoutDownloading) {
    writeGoodPackage(packages() + "update.zip", "Food found on disk");
    nettest::ContentServer server;
    ASSERT_TRUE(server.start(game_.dir(), {"--packages", packages()}));
    engine::FileUtils::createDirectory(storage("1.2.7"));
    // The whole package under the name of an unfinished part: its size already equals the
    // announced one, so nothing is left to fetch.
    testsupport::writeFile(storage("1.2.7") + "update.zip.temp", testsupport::readFile(packages() + "update.zip"));
    EXPECT_EQ(runUpdate(server.base() + "/packages/update.zip", "1.2.7", "update.zip").kind, 2);
    EXPECT_EQ(firstProgress(), -1.0f);  // no transfer ran
    EXPECT_EQ(food(), "Food found on disk");
}

// Certificates are always verified: a server whose certificate nobody vouches for gets nothing installed, neither a
// package nor a time.
TEST_F(ContentUpdateTest, UntrustedCertificatesAreRefused) {
    if (!nettest::Nginx::available()) {
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    }
    writeGoodPackage(packages() + "update.zip", "Food from an impostor");
    nettest::Nginx nginx;
    ASSERT_TRUE(nginx.start(game_.dir(), packages(), true));
    testsupport::LogCapture log;
    EXPECT_EQ(runUpdate(nginx.base() + "/update.zip", "1.2.8", "update.zip").kind, 3);
    EXPECT_TRUE(log.contains("certificate")) << "no line names the certificate";
    EXPECT_EQ(food(), "Food");
    // Nothing was unpacked, so a later start has nothing to activate either.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isDirectoryExist(storage("1.2.8") + "Resources"));

    // The protocol's requests go through the engine's client, which verifies the same way.
    testsupport::LogCapture protocolLog;
    network::NetworkHelper::s_server = nginx.base();
    network::NetworkPortal::getInstance()->syncWithServer(0, true);
    // The request runs in the background, so the log is checked only after the client has none
    // pending.
    ASSERT_TRUE(nettest::pumpUntil([] { return engine::HttpClient::getInstance()->pendingRequests() == 0; }));
    nettest::pumpFor(0.02);
    EXPECT_TRUE(protocolLog.contains("certificate"));
    // The text must match the logged line letter for letter, odd spelling included.
    EXPECT_TRUE(protocolLog.contains("Error Code -1, Dosen't Get a Response."));
}

TEST_F(ContentUpdateTest, OtherFilesAreDeliveredWithoutUnpacking) {
    testsupport::writeFile(packages() + "notes.txt", "release notes");
    nettest::ContentServer server;
    ASSERT_TRUE(server.start(game_.dir(), {"--packages", packages()}));
    // This file is no zip, so the job ends successfully with the download itself, and the file
    // keeps its name in the version's folder.
    EXPECT_EQ(runUpdate(server.base() + "/packages/notes.txt", "1.2.6", "notes.txt").kind, 2);
    EXPECT_EQ(testsupport::readFile(storage("1.2.6") + "notes.txt"), "release notes");
}

// Every broken server or package leaves the game as it was: the shipped table in force, the version unchanged,
// no update folder that a start-up could activate, and a line that says what went wrong.
TEST_F(ContentUpdateTest, BrokenServersAndPackagesLeaveTheShippedFilesInForce) {
    writeGoodPackage(packages() + "good.zip");
    std::string good = testsupport::readFile(packages() + "good.zip");
    // A zip keeps its directory at the end, so the first half has none and is not recognised as a
    // zip.
    testsupport::writeFile(packages() + "truncated.zip", good.substr(0, good.size() / 2));
    std::string corrupt = good;
    // Flips bits in 64 bytes at the middle, inside the large noise entry. The directory at the end
    // stays intact, so the damage shows only when the entry is unpacked.
    for (size_t i = 0; i < 64; ++i) {
        corrupt[corrupt.size() / 2 + i] = static_cast<char>(corrupt[corrupt.size() / 2 + i] ^ 0x55);
    }
    testsupport::writeFile(packages() + "corrupt.zip", corrupt);
    // Put into several bad packages beside the offending entry: if any of it were activated,
    // food() would return this text.
    const std::string table = messageTable("Evil food");
    // Three MiB of zeros compress to very little, so the download passes and the limit has to act
    // during unpacking.
    writeZip(packages() + "bomb.zip",
             {{"Resources/configXml/MessageTemplate.xml", table}, {"Resources/zeros.bin", std::string(3 << 20, '\0')}});
    writeZip(packages() + "dotdot.zip",
             {{"Resources/configXml/MessageTemplate.xml", table}, {"Resources/../../evil.txt", "x"}});
    writeZip(packages() + "absolute.zip", {{"/tmp/pixelart-evil.txt", "x"}});
    writeZip(packages() + "drive.zip", {{"C:/evil.txt", "x"}});
    writeZip(packages() + "backslash.zip", {{"Resources\\..\\..\\evil.txt", "x"}});
    // The first entry turns the folder into a link to /etc, and the second would then be written
    // through it.
    writeZip(packages() + "symlink.zip",
             {{"@Resources/configXml", "/etc"}, {"Resources/configXml/MessageTemplate.xml", table}});
    writeZip(packages() + "empty.zip", {});
    nettest::ContentServer server;
    ASSERT_TRUE(server.start(game_.dir(), {"--packages", packages()}));

    // One row per failure: what is served, a piece of text the log must contain, and the start of
    // the message for the player.
    struct Case {
        std::string name;
        HostileServer::Mode mode;  // used when file is empty
        std::string file;
        std::string log;
        std::string message;
    } cases[] = {
        {"hang", HostileServer::Mode::Hang, "", "download of", "Downloading update files Failed. Please Try Again."},
        {"garbage", HostileServer::Mode::Garbage, "", "download of", "Downloading update files Failed."},
        {"500", HostileServer::Mode::Error500, "", "500", "Downloading update files Failed."},
        {"longer", HostileServer::Mode::LongerThanAnnounced, "", "grew past the announced size",
         "Downloading update files Failed."},
        {"truncated", {}, "truncated.zip", "not a zip file", "Decompress update files failed. Please Try Again."},
        {"corrupt", {}, "corrupt.zip", "corrupt.zip", "Decompress update files failed."},
        {"bomb", {}, "bomb.zip", "expands past the package size limit", "Decompress update files failed."},
        {"dotdot", {}, "dotdot.zip", "would leave the package's folder", "Decompress update files failed."},
        {"absolute", {}, "absolute.zip", "would leave the package's folder", "Decompress update files failed."},
        {"drive", {}, "drive.zip", "would leave the package's folder", "Decompress update files failed."},
        {"backslash", {}, "backslash.zip", "would leave the package's folder", "Decompress update files failed."},
        {"symlink", {}, "symlink.zip", "is a symbolic link", "Decompress update files failed."},
        {"empty", {}, "empty.zip", "not a zip file", "Decompress update files failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so a line logged by an earlier one cannot satisfy the
        // check.
        testsupport::LogCapture log;
        // Declared outside the branch so that the server lives until the update has ended.
        std::unique_ptr<HostileServer> hostile;
        std::string url;
        if (c.file.empty()) {
            hostile = std::make_unique<HostileServer>(c.mode, good);
            url = hostile->url("p.zip");
        } else {
            url = server.base() + "/packages/" + c.file;
        }
        network::NotifVersionManager last = runUpdate(url, "1.4.0", c.file.empty() ? "p.zip" : c.file);
        EXPECT_EQ(last.kind, 3);
        // Finding the text at position 0 makes this a prefix check, so a row may give only the
        // beginning of the message.
        EXPECT_EQ(last.message.rfind(c.message, 0), 0u) << last.message;
        std::string lines;
        for (const auto& line : log.lines()) {
            lines += line.message + "\n";
        }
        EXPECT_TRUE(log.contains(c.log)) << lines;
        EXPECT_EQ(successes_, 0);
        // The fallback equals the app's version, so the check holds whether nothing was stored or
        // the version was left unchanged.
        EXPECT_EQ(engine::SettingsStore::getInstance()->getStringForKey("GAME_VERSION", "1.2.1"), "1.2.1");
        EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths().size(), 1u);
        EXPECT_EQ(food(), "Food");
        EXPECT_FALSE(engine::FileUtils::getInstance()->isDirectoryExist(storage("1.4.0") + "Resources"));
        // A rejected package leaves no folder at all, whereas a failed transfer may keep its part.
        if (!c.file.empty()) {
            EXPECT_FALSE(engine::FileUtils::getInstance()->isDirectoryExist(storage("1.4.0")));
        }
        // Places where the escaping entries could land: from the folder of 1.4.0,
        // Resources/../../evil.txt leads to upgrade/evil.txt.
        for (const std::string& outside : {game_.writable() + "evil.txt", game_.writable() + "upgrade/evil.txt",
                                           std::string("/tmp/pixelart-evil.txt")}) {
            EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(outside)) << outside;
        }
        // All cases share version 1.4.0, so a part left here would be picked up by the next one.
        engine::FileUtils::removeDirectory(storage("1.4.0"));  // a partial download is kept for resuming
    }
    // The next start activates nothing either.
    restart();
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths().size(), 1u);
    EXPECT_EQ(food(), "Food");
}

}  // namespace
