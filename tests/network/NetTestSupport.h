#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace nettest {

/// Runs the main-thread queue (and the scheduler's pool) until the condition holds or the seconds pass.
bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0);
/// Runs the main-thread queue for the seconds.
void pumpFor(double seconds);

/// A child process, stopped (SIGTERM, then SIGKILL) and reaped when the object goes.
class Process {
public:
    Process() = default;
    ~Process() { stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool start(const std::vector<std::string>& argv, const std::string& logFile);
    void stop();
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

/// The real content server on 127.0.0.1 with an ephemeral port.
class ContentServer {
public:
    /// Extra flags ("--version", "1.2.5", ...) follow the defaults.
    bool start(const testsupport::TempDir& dir, const std::vector<std::string>& flags);
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    Process process_;
    int port_ = 0;
};

/// nginx serving a folder as static files on 127.0.0.1, with its config, logs and temp folders under dir.
class Nginx {
public:
    static bool available();
    /// With tls set, serves https with a self-signed certificate made for the test (which no client may trust).
    bool start(const testsupport::TempDir& dir, const std::string& root, bool tls = false);
    std::string base() const { return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_); }

private:
    Process process_;
    int port_ = 0;
    bool tls_ = false;
};

/// A free TCP port on 127.0.0.1 at the moment of asking.
int freePort();
/// Waits until something accepts connections on the port.
bool waitForPort(int port, double seconds);

}  // namespace nettest

namespace nettest {

/// A player's folder and a shipped resources folder for one test: the settings store, the file utility's writable
/// folder and search paths point into a temp folder; everything the network layer keeps is reset at the end.
class GameFolders {
public:
    GameFolders();
    ~GameFolders();
    const testsupport::TempDir& dir() const { return dir_; }
    std::string writable() const { return dir_.file("player/"); }
    std::string shipped() const { return dir_.file("shipped/"); }
    /// The search paths of a fresh start: the shipped folder only.
    void restartFileSearchPaths();
    /// Writes a message table with these rows into a folder ("configXml/MessageTemplate.xml" below it).
    static void writeMessageTable(const std::string& folder,
                                  const std::vector<std::pair<std::string, std::string>>& rows);

private:
    testsupport::TempDir dir_;
};

}  // namespace nettest
