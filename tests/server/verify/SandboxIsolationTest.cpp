/*
 * Starts small commands inside the sandbox and judges from what they print whether the network is
 * cut off and which user they run as. A listener in the test process gives a target that is known
 * to answer, so silence from inside means something. What the machine or user cannot offer is
 * probed first and leads to a skip or another expected value. The non-root path runs in a forked
 * child, because a process that has given up root cannot take it back for later tests.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "server/verify/SandboxFixture.h"

namespace tess::server {
namespace {

using SandboxTest = SandboxFixture;

// A listening TCP socket on 127.0.0.1 with a free port; accepting never blocks.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is still 0, so bind lets the kernel pick a free one and getsockname reads back
        // which.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int Port() const { return port_; }
    bool AcceptedOne() const {
        // A connection waits in the backlog even after its client has exited, and each call takes
        // one off the queue.
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) ::close(client);
        return client >= 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Picks the interface names out of /proc/net/dev text. Header lines hold a '|', and lines without
// a colon are passed over, so other output may stand before it. In "    lo: 0" start is 4 and
// colon is 6, which gives "lo".
std::vector<std::string> Interfaces(const std::string& procNetDev) {
    std::vector<std::string> names;
    std::istringstream in(procNetDev);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || line.find('|') != std::string::npos) continue;
        const size_t start = line.find_first_not_of(' ');
        names.push_back(line.substr(start, colon - start));
    }
    return names;
}

TEST_F(SandboxTest, HasNoNetwork) {
    Listener listener;
    const std::string connect =
        "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(listener.Port()) + " && echo connected";
    // The same command from this process reaches the listener, so a failure below is the sandbox's doing.
    ASSERT_EQ(std::system(("/bin/bash -c '" + connect + "' >/dev/null 2>&1").c_str()), 0);
    // This also empties the queue: a connection accepted at the end can then only come from the
    // sandboxed run.
    ASSERT_TRUE(listener.AcceptedOne());

    const SandboxResult tcp = RunSandboxed(Program("/bin/bash", {"-c", connect}));
    const SandboxResult devices = RunSandboxed(Program("/bin/cat", {"/proc/net/dev"}));
    ASSERT_TRUE(tcp.started) << tcp.error;
    ASSERT_TRUE(devices.started) << devices.error;
    // Skipping only here means both runs must start even where no network namespace can be made.
    if (!CanUnshare(CLONE_NEWNET)) GTEST_SKIP() << "no network namespace can be made here";
    ASSERT_TRUE(tcp.networkIsolated);
    EXPECT_NE(tcp.exitCode, 0);
    EXPECT_EQ(tcp.out, "");
    EXPECT_FALSE(listener.AcceptedOne());
    EXPECT_EQ(Interfaces(devices.out), std::vector<std::string>{"lo"}) << devices.out;
}

// As root, a thread's runs share one network namespace: a run cannot change it for the next one.
TEST_F(SandboxTest, ARunCannotBringTheLoopbackUpForTheNext) {
    if (::geteuid() != 0) GTEST_SKIP() << "only a root caller's runs share a network namespace";
    if (!CanUnshare(CLONE_NEWNET)) GTEST_SKIP() << "no network namespace can be made here";
    // Netlink answers for the caller's namespace (sysfs would show the host's).
    const std::string flags = "/usr/sbin/ip -o link show lo | cut -d' ' -f3";
    // The third field of ip's line is the flag list. A loopback that was brought up would show UP
    // in it, so a bare <LOOPBACK> means the first command changed nothing.
    const SandboxResult first = RunSandboxed(Shell("/usr/sbin/ip link set lo up 2>/dev/null; " + flags));
    const SandboxResult second = RunSandboxed(Shell(flags));
    ASSERT_TRUE(first.started) << first.error;
    ASSERT_TRUE(second.started) << second.error;
    ASSERT_TRUE(first.networkIsolated);
    EXPECT_EQ(first.out, "<LOOPBACK>\n");
    EXPECT_EQ(second.out, "<LOOPBACK>\n");
}

// id -G lists every group, so a single gid shows that no supplementary group of root's came along.
// With NoNewPrivs at 1, executing a set-user-ID program cannot raise the rights again.
TEST_F(SandboxTest, ARootCallersProgramRunsAsTheRunAsUserWithItsGroupOnly) {
    if (::geteuid() != 0) GTEST_SKIP() << "only a root caller changes user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const SandboxResult result =
        RunSandboxed(Shell("id -u; id -g; id -G; grep NoNewPrivs /proc/self/status"));
    ASSERT_TRUE(result.started) << result.error;
    const std::string uid = std::to_string(nobody->pw_uid), gid = std::to_string(nobody->pw_gid);
    EXPECT_EQ(result.out, uid + "\n" + gid + "\n" + gid + "\nNoNewPrivs:\t1\n");
}

// Runs the sandbox from a forked copy of this process that became `nobody`: the path a server that is
// not root takes. Returns what the run printed, or why it failed.
struct UnprivilegedRun {
    bool started = false;
    bool isolated = false;
    bool couldIsolate = false;  // the user may make a user and network namespace here
    std::string out;
};

UnprivilegedRun RunAsNobody(const SandboxSpec& spec, uid_t uid, gid_t gid) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The user goes last: once it is changed, the process may no longer set its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(3);
        const SandboxResult result = RunSandboxed(spec);
        // Three flag digits, then the text: "111" and the output for a run that started and was
        // isolated. CanUnshare is asked here because the answer has to hold for this user, not for
        // root.
        const std::string report =
            std::string(result.started ? "1" : "0") + (result.networkIsolated ? "1" : "0") +
            (CanUnshare(CLONE_NEWNET) ? "1" : "0") + (result.started ? result.out : result.error);
        const bool written =
            ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(fds[1]);
    // Reading to the end comes before waitpid: a report larger than the pipe holds would otherwise
    // leave the child stuck in write and the parent waiting for it.
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.size() < 3)
        throw std::runtime_error("the unprivileged caller failed");
    return {report[0] == '1', report[1] == '1', report[2] == '1', report.substr(3)};
}

TEST_F(SandboxTest, ACallerThatIsNotRootKeepsItsUserAndStillHasNoNetwork) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user first";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    SandboxSpec spec = Shell("id -u; stat -c %u .; cat /proc/net/dev");
    spec.runAsUser = "root";  // ignored: the caller is not root
    // The unprivileged caller's own root folder, as a server running as that user would have.
    const std::filesystem::path root = Root() / "caller";
    // The fixture's root is mode 0711, so this user can pass through it but not make a folder
    // there.
    std::filesystem::create_directory(root);
    ASSERT_EQ(::chown(root.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    spec.tempRoot = root;
    const UnprivilegedRun run = RunAsNobody(spec, nobody->pw_uid, nobody->pw_gid);
    ASSERT_TRUE(run.started) << run.out;
    const std::string uid = std::to_string(nobody->pw_uid);
    ASSERT_EQ(run.out.rfind(uid + "\n" + uid + "\n", 0), 0u) << run.out;
    // A machine may refuse user namespaces to ordinary users, so the run is held to what the
    // child's own probe could do.
    EXPECT_EQ(run.isolated, run.couldIsolate);
    if (run.isolated) {
        EXPECT_EQ(Interfaces(run.out), std::vector<std::string>{"lo"}) << run.out;
    }
    EXPECT_TRUE(std::filesystem::is_empty(root));
    // TearDown wants the fixture's root empty, so this folder has to go too.
    std::filesystem::remove(root);
}

}  // namespace
}  // namespace tess::server
