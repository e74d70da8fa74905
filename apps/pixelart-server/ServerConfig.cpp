/*
 * Fills ServerConfig from text, either a whole file or one name and value at a time. Both ways end
 * in set, so they share one list of names and the same range checks. Settings take effect as they
 * are read: a later one replaces an earlier one, and a failure leaves those before it applied.
 */
#include "ServerConfig.h"

#include <charconv>
#include <fstream>

namespace {

std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return "";
    }
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

bool toInt(const std::string& text, int low, int high, int& out) {
    int value = 0;
    // No leading space or plus sign is accepted, and the end check refuses leftovers such as
    // "80x". Overflow comes back in ec. On failure out is untouched, so the setting keeps its
    // former value.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

bool ServerConfig::set(const std::string& name, const std::string& value, std::string& error) {
    if (name == "listen") {
        listen = value;
    } else if (name == "port") {
        if (!toInt(value, 0, 65535, port)) {
            error = "port must be 0..65535";
            return false;
        }
    } else if (name == "version") {
        version = value;
    } else if (name == "type") {
        if (!toInt(value, 0, 1000, type)) {
            error = "type must be a small number";
            return false;
        }
    } else if (name == "url") {
        url = value;
    } else if (name == "packages") {
        packages = value;
    } else if (name == "site") {
        site = value;
    } else if (name == "port-file") {
        portFile = value;
    } else if (name == "threads") {
        if (!toInt(value, 1, 256, threads)) {
            error = "threads must be 1..256";
            return false;
        }
    } else {
        error = "unknown setting \"" + name + "\"";
        return false;
    }
    return true;
}

bool ServerConfig::readFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The "#" is looked for first, so "port = 80 # test" becomes "port = 80". A "#" within a
        // value ends it too.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) {
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = path + ":" + std::to_string(number) + ": expected name = value";
            return false;
        }
        // Only the first "=" splits: "url = a?b=c" sets url to "a?b=c".
        if (!set(trim(line.substr(0, eq)), trim(line.substr(eq + 1)), error)) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}
