#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/DesktopHost.h"
#include "support/TestSupport.h"

namespace hosttest {

/// A desktop of our own for one test: $PATH holds only the fake programs the test writes, $HOME, the config,
/// pictures and temporary folders lie in a temp folder, a fresh writable folder and settings store, no session
/// bus and no display unless the test sets them. The environment is put back afterwards.
class FakeDesktop : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Writes an executable shell script `name` into the fake $PATH. Each run records its arguments (NUL-separated)
    /// in a file of its own, then runs `body`.
    void fakeProgram(const std::string& name, const std::string& body = "");
    /// The argument vectors (without the program name) of every run of the program, in no particular order
    /// (sorted), waiting up to timeoutMs for at least `atLeast` runs.
    std::vector<std::vector<std::string>> runsOf(const std::string& name, size_t atLeast = 1, int timeoutMs = 5000);
    /// Forgets the recorded runs.
    void clearRuns();
    /// Sets an environment variable for this test only (null unsets it).
    void setEnv(const char* name, const char* value);
    /// Runs the engine's queue and scheduler until the callback fired or timeoutMs passed.
    static bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);

    const std::string& root() const { return dir_.path(); }
    std::string home() const { return dir_.path() + "home"; }

    testsupport::TempDir dir_;
    std::string bin_;
    std::unique_ptr<host::DesktopHost> host_;

private:
    std::map<std::string, std::pair<bool, std::string>> savedEnv_;
};

}  // namespace hosttest
