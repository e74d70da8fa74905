#pragma once

#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Debug, Error };

/// A sink receives every log line (level, tag, formatted message). The default sink writes to stderr.
using LogSink = std::function<void(LogLevel, const std::string& tag, const std::string& message)>;

/// Replaces the sink for the whole process; an empty function restores the stderr sink. Returns the previous sink.
LogSink setLogSink(LogSink sink);

/// Writes a debug line under the tag, printf-style.
void logDebug(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// Writes an error line under the tag, printf-style.
void logError(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Reports a broken invariant as an error line naming file, function and line; processing continues.
void reportAssertion(const char* file, const char* function, int line, const char* condition,
                     const std::string& message);

}  // namespace engine

/// Log-and-continue check: evaluates to the condition's truth; a false condition writes the assertion report.
#define ENGINE_CHECK(cond, msg) \
    ((cond) ? true : (::engine::reportAssertion(__FILE__, __func__, __LINE__, #cond, (msg)), false))

/// Debug-only assert: reports like ENGINE_CHECK in debug builds, compiles to nothing in release builds.
#ifndef NDEBUG
#define ENGINE_ASSERT(cond, msg) ((void)ENGINE_CHECK(cond, msg))
#else
#define ENGINE_ASSERT(cond, msg) ((void)0)
#endif
