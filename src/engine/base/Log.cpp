/*
 * Formats printf-style messages and hands each one to the process-wide sink, or to stderr when
 * none is set. The log functions build the text first, then emit() delivers it under the mutex
 * that setLogSink() also takes. A sink is therefore not replaced in the middle of a call, and sink
 * calls from different threads do not overlap.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

std::mutex& sinkMutex() {
    // Built on first use, so logging also works during static initialisation in other source
    // files.
    static std::mutex m;
    return m;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

std::string formatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // Measuring consumes a va_list, so it runs on a copy and args stays usable for the real write.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

void emit(LogLevel level, const char* tag, const std::string& message) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (currentSink()) {
        // The sink runs with the non-recursive mutex held, so it must not log or call setLogSink()
        // itself.
        currentSink()(level, tag, message);
        return;
    }
    std::fprintf(stderr, "%s/%s: %s\n", level == LogLevel::Debug ? "D" : "E", tag, message.c_str());
}

}  // namespace

LogSink setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void logDebug(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = formatV(format, args);
    va_end(args);
    emit(LogLevel::Debug, tag, message);
}

void logError(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = formatV(format, args);
    va_end(args);
    emit(LogLevel::Error, tag, message);
}

void reportAssertion(const char* file, const char* function, int line, const char* condition,
                     const std::string& message) {
    logError("assert", "%s:%d %s: (%s) %s", file, line, function, condition, message.c_str());
}

}  // namespace engine
