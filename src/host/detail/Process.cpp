/*
 * Runs helper programs without a shell: a bare name is looked up in PATH, spawned with its
 * argument list, and its output read through a pipe. A Process holds one child at a time; start
 * sets the child id, pipe and buffer, readLine drains them, and wait or kill collects the child
 * and closes the pipe. Read captured output to its end before wait, since a child blocked on a
 * full pipe would never exit.
 */
#include "host/detail/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/base/Log.h"

extern char** environ;

namespace host::detail {

// The first match in PATH order wins. Empty entries are skipped, not taken as the current folder:
// "/usr/bin::/bin" tries two folders. An unset PATH finds nothing.
std::string findExecutable(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) {
        return std::string();
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            struct stat st {};
            // The regular-file test matters because folders usually carry the execute permission
            // too.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    return std::string();
}

Process::~Process() {
    kill();
}

bool Process::start(const std::vector<std::string>& argv, bool captureOutput) {
    if (argv.empty() || pid_ > 0) {
        return false;
    }
    // Resolved here so that a name is never handed to anything that would interpret it.
    const std::string program = findExecutable(argv[0]);
    if (program.empty()) {
        return false;
    }
    // The pointers borrow from argv, which outlives the spawn; the list must end in a null
    // pointer.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps the pipe out of programs started meanwhile by other threads; a stray
    // write end would delay end-of-file. The copy made on descriptor 1 does stay open in the
    // child.
    if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (captureOutput) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or reading would never reach end-of-file.
    if (captureOutput) {
        ::close(pipeFds[1]);
    }
    if (rc != 0) {
        if (captureOutput) {
            ::close(pipeFds[0]);
        }
        return false;
    }
    pid_ = pid;
    out_ = captureOutput ? pipeFds[0] : -1;
    // Without a pipe the output counts as already ended, so readLine returns false at once.
    eof_ = !captureOutput;
    buffer_.clear();
    return true;
}

// False means either end of output or timeout; after a timeout the partial line stays buffered for
// the next call. With "ab\ncd" buffered, the first call gives "ab", and "cd" follows without its
// newline once the output ends.
bool Process::readLine(std::string& line, int timeoutMs) {
    // Fixed once, so neither interrupted calls nor chunks without a newline extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        size_t newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            return true;
        }
        if (eof_ || out_ < 0) {
            if (!buffer_.empty()) {
                line = std::move(buffer_);
                buffer_.clear();
                return true;
            }
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{out_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char chunk[4096];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            eof_ = true;
        } else {
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
}

// The timeout applies to each line, not to the whole. Lines are joined without a final newline:
// "a\nb\n" gives "a\nb". The flag, unlike a test for empty text, keeps a blank first line.
std::string Process::readAll(int timeoutMs) {
    std::string all;
    std::string line;
    bool first = true;
    while (readLine(line, timeoutMs)) {
        if (!first) {
            all += '\n';
        }
        all += line;
        first = false;
    }
    return all;
}

int Process::wait() {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    // Forgotten once collected, because the system may give the number to another process.
    pid_ = -1;
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
    if (done < 0 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

void Process::kill() {
    // The guard is essential: ::kill with -1 would signal every process this one may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        wait();
    }
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
}

int runCapture(const std::vector<std::string>& argv, std::string& out, int timeoutMs) {
    Process process;
    if (!process.start(argv, true)) {
        return -1;
    }
    out = process.readAll(timeoutMs);
    // Output that has not ended means the reading timed out, so the child is stopped; out keeps
    // what had arrived.
    if (!process.atEnd()) {
        process.kill();
        return -1;
    }
    return process.wait();
}

bool runDetached(const std::vector<std::string>& argv) {
    // The thread's share keeps the Process alive until the child exits; a local object would kill
    // it on return. Waiting also prevents a zombie.
    auto process = std::make_shared<Process>();
    if (!process->start(argv, false)) {
        return false;
    }
    std::thread([process] { process->wait(); }).detach();
    return true;
}

}  // namespace host::detail
