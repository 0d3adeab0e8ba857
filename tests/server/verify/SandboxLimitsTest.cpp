#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>

#include "server/verify/SandboxFixture.h"

namespace tess::server {
namespace {

struct LimitCase {
    const char* name;
    const char* script;
    size_t memoryBytes;
    size_t fileBytes;
    int exitCode;  // -1 when a signal ends it
    int signal;
    bool cpuLimitHit;
    const char* errPart;
};

class SandboxLimitTest : public SandboxFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SandboxLimitTest, StopsWhatGoesBeyondItsLimitOnly) {
    const LimitCase& c = GetParam();
    SandboxSpec spec = Shell(c.script);
    spec.limits.cpuSeconds = 1;
    spec.limits.memoryBytes = c.memoryBytes;
    spec.limits.fileBytes = c.fileBytes;
    const SandboxResult result = RunSandboxed(spec);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.cpuLimitHit, c.cpuLimitHit);
    EXPECT_FALSE(result.timedOut);
    EXPECT_NE(result.err.find(c.errPart), std::string::npos) << result.err;
    if (c.cpuLimitHit) {
        // The limit counts the scheduler's exact time; rusage's split into user and system time can come
        // out a little under it.
        EXPECT_GE(result.cpuSeconds, 0.9);
    }
}

constexpr size_t kMiB = 1u << 20;

INSTANTIATE_TEST_SUITE_P(
    Limits, SandboxLimitTest,
    ::testing::Values(LimitCase{"BusyLoop", "while :; do :; done", 256 * kMiB, kMiB, -1, SIGXCPU, true, ""},
                      // Ignoring SIGXCPU only lasts until the hard limit a second later.
                      LimitCase{"BusyLoopIgnoringXcpu", "trap '' XCPU; while :; do :; done", 256 * kMiB, kMiB,
                                -1, SIGKILL, true, ""},
                      LimitCase{"BigAllocation", "dd if=/dev/zero of=/dev/null bs=1G count=1", 256 * kMiB,
                                kMiB, 1, 0, false, "memory exhausted"},
                      LimitCase{"SmallAllocation", "dd if=/dev/zero of=/dev/null bs=1M count=1 2>/dev/null",
                                256 * kMiB, kMiB, 0, 0, false, ""},
                      LimitCase{"BigFile", "exec head -c 2097152 /dev/zero > big", 256 * kMiB, kMiB, -1,
                                SIGXFSZ, false, ""},
                      LimitCase{"SmallFile",
                                "head -c 524288 /dev/zero > small && test $(stat -c %s small) = 524288",
                                256 * kMiB, kMiB, 0, 0, false, ""}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

using SandboxTest = SandboxFixture;

TEST_F(SandboxTest, AForkBombRunsOutOfProcesses) {
    // Without a PID namespace the killed sleepers would count against the user until init reaps them,
    // and the caller's own user without a user namespace has no process limit of its own.
    if (!CanUnshare(CLONE_NEWPID)) GTEST_SKIP() << "no PID namespace can be made here";
    // Two hundred sleepers, far more than a run may have.
    const SandboxResult result =
        RunSandboxed(Shell("n=0; while [ $n -lt 200 ]; do sleep 30 & n=$((n+1)); done; echo all started"));
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("fork"), std::string::npos) << result.err;
    EXPECT_FALSE(result.timedOut);
}

// A process the program starts, printing its pid as this process sees it (/proc is the host's) and
// sleeping.
const std::string kSleeper = "sh -c 'read -r pid rest < /proc/self/stat; echo $pid; exec sleep 30'";

// Killed: gone, or a zombie that init has yet to reap (when the run had no PID namespace to reap it).
bool Ended(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string skip, state;
    stat >> skip >> skip >> state;
    return state == "Z";
}

struct LeftoverCase {
    const char* name;
    std::string script;
    int wallMs;
    bool timedOut;
    bool needsPidNamespace;
};

class SandboxLeftoverTest : public SandboxFixture, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(SandboxLeftoverTest, NothingTheProgramStartedOutlivesTheRun) {
    const LeftoverCase& c = GetParam();
    if (c.needsPidNamespace && !CanUnshare(CLONE_NEWPID)) GTEST_SKIP() << "no PID namespace can be made here";
    SandboxSpec spec = Shell(c.script);
    spec.limits.wallTimeout = std::chrono::milliseconds(c.wallMs);
    const SandboxResult result = RunSandboxed(spec);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.processesIsolated, CanUnshare(CLONE_NEWPID | CLONE_NEWNET));
    EXPECT_EQ(result.timedOut, c.timedOut);
    EXPECT_EQ(result.signal, c.timedOut ? SIGKILL : 0);
    EXPECT_FALSE(result.cpuLimitHit);
    const pid_t sleeper = static_cast<pid_t>(std::atol(result.out.c_str()));
    ASSERT_GT(sleeper, 0) << result.out;
    EXPECT_TRUE(Ended(sleeper));
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, SandboxLeftoverTest,
    ::testing::Values(LeftoverCase{"WallTimeout", kSleeper + " & sleep 30", 300, true, false},
                      // Holding no stream open, only the end of the run ends it.
                      LeftoverCase{"LeftRunning", kSleeper + " & sleep 0.1", 20000, false, false},
                      // A new session leaves the process group; only the PID namespace still holds it.
                      LeftoverCase{"NewSession", "setsid " + kSleeper + " & sleep 0.1", 20000, false, true}),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

struct OutputCase {
    const char* name;
    const char* script;
    size_t cap;
    size_t outSize;
    size_t errSize;
};

class SandboxOutputTest : public SandboxFixture, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(SandboxOutputTest, KeepsUpToTheCapAndNeverBlocksTheProgram) {
    const OutputCase& c = GetParam();
    SandboxSpec spec = Shell(c.script);
    spec.limits.maxOutputBytes = c.cap;
    const SandboxResult result = RunSandboxed(spec);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exitCode, 0);  // it wrote everything: nothing stopped reading
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.out.size(), c.outSize);
    EXPECT_EQ(result.err.size(), c.errSize);
}

INSTANTIATE_TEST_SUITE_P(
    Output, SandboxOutputTest,
    ::testing::Values(
        OutputCase{"StdoutBeyondCap", "head -c 3000000 /dev/zero", kMiB, kMiB, 0},
        OutputCase{"StderrBeyondCap", "head -c 3000000 /dev/zero >&2; echo done", kMiB, 5, kMiB},
        // Both streams full at once: reading one to its end first would deadlock.
        OutputCase{"BothStreamsAtOnce", "head -c 2000000 /dev/zero >&2 & head -c 2000000 /dev/zero; wait",
                   4 * kMiB, 2000000, 2000000}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tess::server
