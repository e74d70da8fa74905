#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace host::detail {

/// The executable's full path found on $PATH, or "" when it is not installed.
std::string findExecutable(const std::string& name);

/// A child process started from an argument vector (never through a shell), its standard output on a pipe.
/// Standard input is /dev/null, standard error is inherited.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    /// Starts argv[0] (looked up on $PATH). False when it cannot be started.
    bool start(const std::vector<std::string>& argv, bool captureOutput);
    /// The next line of output without its "\n"; false at the end of the output or after timeoutMs.
    bool readLine(std::string& line, int timeoutMs);
    /// Everything the child writes until it closes its output (at most timeoutMs).
    std::string readAll(int timeoutMs);
    /// Waits for the child; its exit status, or -1 when it was killed or never ran.
    int wait();
    /// Ends the child (SIGTERM) and reaps it.
    void kill();
    bool running() const { return pid_ > 0; }
    /// True once the child closed its output.
    bool atEnd() const { return eof_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
    bool eof_ = false;
};

/// Runs the command to its end and answers its exit status (-1 when it could not run), its output in out.
int runCapture(const std::vector<std::string>& argv, std::string& out, int timeoutMs);
/// Starts the command without waiting for it (a thread reaps it). False when it could not start.
bool runDetached(const std::vector<std::string>& argv);

}  // namespace host::detail
