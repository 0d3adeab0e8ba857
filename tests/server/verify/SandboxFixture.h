#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "server/verify/Sandbox.h"
#include "support/TempFolder.h"

namespace tess::server {

// Whether this machine lets a process of this user make the namespaces (CLONE_NEW...) at all, so a run
// without them is the machine's doing and not the sandbox's.
inline bool CanUnshare(int flags) {
    if (::geteuid() != 0) flags |= CLONE_NEWUSER;
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(::unshare(flags) == 0 ? 0 : 1);
    int status = 1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs shell scripts in the sandbox with their private folders under a temporary root of the test's own,
// which must be empty again after every run.
class SandboxFixture : public ::testing::Test {
protected:
    SandboxFixture() {
        // The run-as user only passes through the root to reach its own folder.
        ::chmod(root_.Path().c_str(), 0711);
    }

    void TearDown() override {
        EXPECT_TRUE(std::filesystem::is_empty(root_.Path())) << "a private folder was left behind";
    }

    SandboxSpec Shell(const std::string& script) const {
        SandboxSpec spec;
        spec.binary = "/bin/sh";
        spec.args = {"-c", script};
        spec.tempRoot = root_.Path();
        spec.limits.wallTimeout = std::chrono::seconds(20);
        return spec;
    }

    SandboxSpec Program(const std::string& binary, std::vector<std::string> args) const {
        SandboxSpec spec = Shell("");
        spec.binary = binary;
        spec.args = std::move(args);
        return spec;
    }

    const std::filesystem::path& Root() const { return root_.Path(); }

private:
    test::TempFolder root_;
};

}  // namespace tess::server
