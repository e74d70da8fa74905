/*
 * Provides the surroundings for network tests: a main-thread loop, child server processes and a
 * temporary game setup. pumpUntil runs queued main-thread work on the calling thread until a
 * condition holds. Process forks and stops a child; ContentServer and Nginx build their command
 * lines on it and report success once waitForPort has connected. GameFolders points process-wide
 * engine singletons at temporary folders and resets them in its destructor, so two of them must
 * not be alive at once.
 */
#include "NetTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/base/Ref.h"
#include "engine/platform/MainThread.h"

namespace nettest {

using Clock = std::chrono::steady_clock;

// Returns true as soon as done() holds and false once the time is up. The condition is tested
// after each drain and before the deadline, so even a limit of 0 seconds gives one full pass.
bool pumpUntil(const std::function<bool()>& done, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    // The calling thread takes the main-thread role, so the tests need no separate engine loop.
    engine::MainThread::setCurrentAsMain();
    for (;;) {
        engine::MainThread::drain();
        // Clears the pool after the queued work, so objects autoreleased by one pass do not pile
        // up over a long wait.
        engine::AutoreleasePool::current().clear();
        if (done()) {
            return true;
        }
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void pumpFor(double seconds) {
    pumpUntil([] { return false; }, seconds);
}

// True means that the fork worked, not that the program runs: if execv fails, the child exits with
// 127 and the caller notices by the port staying closed.
bool Process::start(const std::vector<std::string>& argv, const std::string& logFile) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        // The pointers refer to the strings in argv, which outlive the fork. The array is built
        // beforehand so that the child has little to do before execv.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // If the log cannot be opened, the child keeps the output streams it inherited.
        int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    pid_ = pid;
    return true;
}

void Process::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    // Waits up to about 2 seconds (200 rounds of 10 ms) for a normal exit before SIGKILL. waitpid
    // also reaps the child, so no zombie remains.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // With -1 stored, another stop() returns at once and cannot signal a process that has since
    // been given the same id.
    pid_ = -1;
}

bool ContentServer::start(const testsupport::TempDir& dir, const std::vector<std::string>& flags) {
    // A port file left from an earlier start in the same folder would be read as the new server's
    // port, so it is removed first.
    std::string portFile = dir.file("server.port");
    ::unlink(portFile.c_str());
    std::vector<std::string> argv = {PIXELART_SERVER_EXE, "--listen", "127.0.0.1", "--port", "0",
                                     "--port-file",       portFile,   "--threads", "4"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    if (!process_.start(argv, dir.file("server.log"))) {
        return false;
    }
    auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        std::ifstream in(portFile);
        // The file is reopened on each round; while it is missing or empty the extraction fails
        // and the loop goes on.
        if (in >> port_ && port_ > 0) {
            return waitForPort(port_, 5);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool Nginx::available() {
    return ::access("/usr/sbin/nginx", X_OK) == 0;
}

bool Nginx::start(const testsupport::TempDir& dir, const std::string& root, bool tls) {
    tls_ = tls;
    if (tls) {
        std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
                           dir.file("tls.key") + " -out " + dir.file("tls.crt") + " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            return false;
        }
    }
    // A port picked now may be taken before nginx binds it; try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freePort();
        std::string conf = dir.file("nginx.conf");
        std::ofstream out(conf);
        // Without daemon and master mode, the forked child is itself the serving process, so the
        // id kept by Process is the right one to stop. The temp paths lie in the test folder
        // because the built-in ones may not be writable for an ordinary user.
        out << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << dir.file("nginx.pid") << ";\nerror_log "
            << dir.file("nginx-error.log") << " warn;\nevents { worker_connections 256; }\n"
            << "http {\n  access_log off;\n  client_body_temp_path " << dir.path() << ";\n  proxy_temp_path "
            << dir.path() << ";\n  fastcgi_temp_path " << dir.path() << ";\n  uwsgi_temp_path " << dir.path()
            << ";\n  scgi_temp_path " << dir.path() << ";\n  types { application/zip zip; application/json json; }\n"
            << "  server {\n    listen 127.0.0.1:" << port_ << (tls ? " ssl" : "") << ";\n    root " << root << ";\n";
        if (tls) {
            out << "    ssl_certificate " << dir.file("tls.crt") << ";\n    ssl_certificate_key " << dir.file("tls.key")
                << ";\n";
        }
        out << "  }\n}\n";
        // Closing flushes the text to disk before nginx reads it.
        out.close();
        if (!process_.start({"/usr/sbin/nginx", "-p", dir.path(), "-c", conf}, dir.file("nginx.out"))) {
            return false;
        }
        if (waitForPort(port_, 3)) {
            return true;
        }
        // Ends and reaps the child before the next attempt rewrites the configuration with another
        // port.
        process_.stop();
    }
    return false;
}

// Binds to port 0, reads back the kernel's choice and gives it up again on close, so nothing
// reserves the returned port. The result is 0 if bind or getsockname fails.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

bool waitForPort(int port, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        // Each attempt uses a new socket, since one whose connect failed cannot be relied on for
        // another try.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (ok) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace nettest

#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/TimeSource.h"
#include "network/NetworkBridge.h"
#include "network/NetworkHelper.h"
#include "network/NetworkPortal.h"
#include "network/VersionManager.h"

namespace nettest {

GameFolders::GameFolders() {
    engine::FileUtils::createDirectory(writable());
    engine::FileUtils::createDirectory(shipped());
    engine::SettingsStore::openInstanceAt(dir_.file("player/settings.sqlite"));
    engine::FileUtils::getInstance()->setWritablePath(writable());
    // The table has to be on disk before the search path leads to it and the configuration held in
    // memory is dropped.
    writeMessageTable(shipped(),
                      {{"main:food", "Food"}, {"notifi:34", "New version"}, {"notifi:35", "A new version is ready."}});
    restartFileSearchPaths();
    network::VersionManager::releaseAllConfigFilesInMemory();
}

GameFolders::~GameFolders() {
    network::NetworkPortal::destroyInstance();
    network::VersionManager::destroyInstance();
    engine::HttpClient::destroyInstance();
    // One pass runs work still queued by the destroyed singletons while the settings store and
    // folders are in place.
    pumpFor(0.0);
    network::NetworkBridge::set({});
    network::NetworkHelper::s_server.clear();
    engine::TimeSource::install(nullptr);
    network::VersionManager::releaseAllConfigFilesInMemory();
    engine::FileUtils::getInstance()->setSearchPaths({});
    // Moves the writable path to a folder not created here, so later code does not go on using
    // this fixture's data.
    engine::FileUtils::getInstance()->setWritablePath(dir_.file("gone/"));
    engine::SettingsStore::destroyInstance();
}

void GameFolders::restartFileSearchPaths() {
    engine::FileUtils::getInstance()->setSearchPaths({shipped()});
}

// The folder must end in a slash because names are appended directly. Keys and texts are written
// unescaped and must already be valid inside XML attributes; the pair main:food and Food becomes a
// row with Key="main:food" and Text="Food".
void GameFolders::writeMessageTable(const std::string& folder,
                                    const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_TABLE>\n";
    for (const auto& [key, text] : rows) {
        xml += "    <row Key=\"" + key + "\" Text=\"" + text + "\"/>\n";
    }
    xml += "</XML_TABLE>\n";
    engine::FileUtils::createDirectory(folder + "configXml");
    testsupport::writeFile(folder + "configXml/MessageTemplate.xml", xml);
}

}  // namespace nettest
