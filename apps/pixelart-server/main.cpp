// pixelart-server [--config FILE] [--listen ADDR] [--port N] [--version V] [--type N] [--url URL]
//                 [--packages DIR] [--site DIR] [--port-file FILE] [--threads N]
// The reference content server. It keeps no state between requests, so any number of copies can run behind a load
// balancer; packages are plain files (with the manifest the package tool writes) that any server honouring byte
// ranges could serve as well. With --site it also serves the browser build's page from the same origin as the API.
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "ServerConfig.h"
#include "StaticSite.h"

namespace {

httplib::Server* gServer = nullptr;

void onSignal(int) {
    if (gServer) {
        gServer->stop();
    }
}

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Package names are single plain file names: nothing that could reach outside the folder.
bool plainFileName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.size() > 200) {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Streams the file in pieces; the library answers byte ranges from the provider. False when it cannot be opened.
bool streamFile(const std::string& path, const char* type, httplib::Response& res) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!*file) {
        return false;
    }
    res.set_content_provider(static_cast<size_t>(st.st_size), type,
                             [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                 char buffer[64 * 1024];
                                 file->clear();
                                 file->seekg(static_cast<std::streamoff>(offset));
                                 size_t want = length < sizeof buffer ? length : sizeof buffer;
                                 file->read(buffer, static_cast<std::streamsize>(want));
                                 std::streamsize got = file->gcount();
                                 if (got <= 0) {
                                     return false;
                                 }
                                 return sink.write(buffer, static_cast<size_t>(got));
                             });
    return true;
}

void servePackage(const ServerConfig& config, const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    const char* type =
        name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0 ? "application/json" : "application/zip";
    if (config.packages.empty() || !plainFileName(name) || !streamFile(config.packages + "/" + name, type, res)) {
        res.status = 404;
        res.set_content("{\"rt\":404,\"msg\":\"no such package\"}", "application/json");
    }
}

void serveSiteFile(const StaticSite& site, const httplib::Request& req, httplib::Response& res) {
    // Cross-origin isolation: the page may then use shared memory (the build's worker threads), and every worker
    // script it starts must carry the same embedder policy. No caching, so a rebuilt page is what a reload shows.
    res.set_header("Cross-Origin-Opener-Policy", "same-origin");
    res.set_header("Cross-Origin-Embedder-Policy", "require-corp");
    res.set_header("Cross-Origin-Resource-Policy", "same-origin");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-cache");
    const std::string path = site.resolve(req.path);
    if (path.empty() || !streamFile(path, StaticSite::contentType(path), res)) {
        res.status = 404;
        res.set_content("not found\n", "text/plain; charset=utf-8");
    }
}

}  // namespace

int main(int argc, char** argv) {
    ServerConfig config;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::fprintf(stderr, "pixelart-server: expected --name value, got \"%s\"\n", flag.c_str());
            return 2;
        }
        std::string value = argv[++i];
        bool ok = flag == "--config" ? config.readFile(value, error) : config.set(flag.substr(2), value, error);
        if (!ok) {
            std::fprintf(stderr, "pixelart-server: %s\n", error.c_str());
            return 2;
        }
    }

    StaticSite site;
    if (!config.site.empty() && !site.open(config.site)) {
        std::fprintf(stderr, "pixelart-server: the site folder %s is not a folder\n", config.site.c_str());
        return 2;
    }

    httplib::Server server;
    server.new_task_queue = [threads = config.threads] { return new httplib::ThreadPool(threads); };
    server.set_tcp_nodelay(true);
    server.set_read_timeout(10, 0);
    // Busy clients (and load balancers) keep their connections: a fresh TCP handshake every few requests costs more
    // than answering them. An idle connection holds a worker thread, so it is let go after a few seconds.
    server.set_keep_alive_max_count(10000);
    server.set_keep_alive_timeout(5);
    server.set_payload_max_length(64 * 1024);

    server.Post("/getatoken", [](const httplib::Request&, httplib::Response& res) {
        using namespace std::chrono;
        long long now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
        res.set_content("{\"rt\":0,\"time\":" + std::to_string(now) + "}", "application/json");
    });
    server.Post("/checkversion", [&config](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_param("ver")) {
            res.set_content("{\"rt\":1,\"msg\":\"the request names no version\"}", "application/json");
            return;
        }
        res.set_content("{\"rt\":0,\"type\":" + std::to_string(config.type) + ",\"url\":" + jsonText(config.url) +
                            ",\"tv\":" + jsonText(config.version) + "}",
                        "application/json");
    });
    server.Get("/packages/([^/]+)",
               [&config](const httplib::Request& req, httplib::Response& res) { servePackage(config, req, res); });
    if (site.isOpen()) {
        // Last: the API and the packages keep their paths, everything else asked for with GET is the site's.
        server.Get("/.*",
                   [&site](const httplib::Request& req, httplib::Response& res) { serveSiteFile(site, req, res); });
    }

    int port = config.port;
    if (port == 0) {
        port = server.bind_to_any_port(config.listen.c_str());
    } else if (!server.bind_to_port(config.listen.c_str(), port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "pixelart-server: cannot listen on %s:%d\n", config.listen.c_str(), config.port);
        return 1;
    }
    if (!config.portFile.empty()) {
        // Written beside the file and renamed into place, so that a reader never sees half a number. The temporary
        // file is made afresh and never followed: whatever was left under its name (a link too) goes first.
        std::string temp = config.portFile + ".tmp";
        std::string text = std::to_string(port);
        ::unlink(temp.c_str());
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0 && ::close(fd) != 0) {
            written = false;
        }
        if (!written || std::rename(temp.c_str(), config.portFile.c_str()) != 0) {
            if (fd >= 0) {
                ::unlink(temp.c_str());
            }
            std::fprintf(stderr, "pixelart-server: cannot write the port file %s\n", config.portFile.c_str());
            return 1;
        }
    }
    gServer = &server;
    signal(SIGTERM, onSignal);
    signal(SIGINT, onSignal);
    std::fprintf(stderr, "pixelart-server: listening on %s:%d, offering %s\n", config.listen.c_str(), port,
                 config.version.c_str());
    server.listen_after_bind();
    return 0;
}
