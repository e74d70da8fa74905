#pragma once

#include <string>

/// What one content server serves. Read from a file of "key = value" lines ("#" starts a comment), then command
/// line flags of the same names ("--port 8080") override it.
struct ServerConfig {
    std::string listen = "127.0.0.1";  ///< address to listen on
    int port = 8080;                   ///< 0 picks a free port (written to portFile)
    std::string version = "1.2.1";     ///< the version on offer ("tv" of "/checkversion")
    int type = 1;                      ///< 2 asks the game to offer the store update, other values do not
    std::string url;                   ///< the store address offered with the update
    std::string packages;              ///< folder served under "/packages/", empty for none
    std::string site;                  ///< folder of static files served at "/" (the browser build), empty for none
    std::string portFile;              ///< when set, the bound port is written there once listening
    int threads = 64;                  ///< worker threads: each open connection holds one while it is open

    /// Applies the lines of a config file; false with a message on a bad line or unreadable file.
    bool readFile(const std::string& path, std::string& error);
    /// Applies one setting by name; false with a message for an unknown name or a bad value.
    bool set(const std::string& name, const std::string& value, std::string& error);
};
