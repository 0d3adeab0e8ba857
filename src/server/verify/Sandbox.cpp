#include "server/verify/Sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace tess::server {
namespace {

using Clock = std::chrono::steady_clock;

// The deepest folder nesting a run may leave that is still removed; deeper is left behind.
constexpr int kMaxRemoveDepth = 256;
// How long output is still read after the child is gone: without a PID namespace, a process that left
// the group (setsid) can hold the pipes open past the group's kill.
constexpr std::chrono::milliseconds kDrainGrace{1000};
// Processes the run-as user may have at once, counted over all its runs.
constexpr rlim_t kMaxProcesses = 64;

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

// Owns one file descriptor.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    void Reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Descriptors 0-2 of a daemonised caller may be closed, and dup2 onto a descriptor's own number would
// keep its close-on-exec flag: every descriptor the child gets is moved above 2 first.
int AboveStdio(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

bool MakePipe(Fd& read, Fd& write) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read.fd = AboveStdio(fds[0]);
    write.fd = AboveStdio(fds[1]);
    return read.fd >= 0 && write.fd >= 0;
}

// What the child processes tell the parent through the close-on-exec pipe.
enum class NoteKind : int32_t {
    Isolation = 1,  // value: bit 0 network namespace, bit 1 PID namespace
    Failed = 2,     // stage and errno: the program was not executed
    Group = 3,      // value: the process group of the namespace's init, which a timeout kills
    Ended = 4,      // value: the program's wait status, as its init saw it
};
enum class Stage : int32_t { None, Stdio, Init, Limits, NoNewPrivs, Groups, Gid, Uid, Folder, Exec };
struct Note {
    NoteKind kind;
    int32_t stage;
    int32_t value;
};
constexpr int kNoteFd = 3;  // where the note pipe sits in the child processes

const char* StageText(Stage stage) {
    switch (stage) {
        case Stage::None:
            break;
        case Stage::Stdio:
            return "set up its standard streams";
        case Stage::Init:
            return "start its namespace";
        case Stage::Limits:
            return "set its limits";
        case Stage::NoNewPrivs:
            return "forbid new privileges";
        case Stage::Groups:
            return "drop supplementary groups";
        case Stage::Gid:
            return "change group";
        case Stage::Uid:
            return "change user";
        case Stage::Folder:
            return "enter its folder";
        case Stage::Exec:
            return "execute the program";
    }
    return "start";
}

// Everything the child processes need, made before fork: between fork and exec they make only
// async-signal-safe calls (another thread may hold a lock that would never be released in the child).
struct ChildPlan {
    const char* binary;
    char* const* argv;
    char* const* envp;
    const char* folder;
    int stdinFd, outFd, errFd, noteFd;
    pid_t parent;
    bool dropUser;
    uid_t uid;
    gid_t gid;
    const char*
        uidMap;  // for a user namespace when the caller is not root: its own ids, mapped to themselves
    const char* gidMap;
    rlimit cpu, memory, fileSize, core, processes;
    int network;  // a network namespace to enter instead of making one (-1: make one)
};

void SendNote(NoteKind kind, Stage stage, int value) {
    const Note note{kind, static_cast<int32_t>(stage), value};
    while (::write(kNoteFd, &note, sizeof note) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void Fail(Stage stage) {
    SendNote(NoteKind::Failed, stage, errno);
    ::_exit(127);
}

bool WriteSmallFile(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t length = 0;
    while (text[length]) ++length;
    const bool ok = ::write(fd, text, length) == static_cast<ssize_t>(length);
    ::close(fd);
    return ok;
}

// Standard streams on 0-2, the note pipe on 3, and nothing else: the caller's other descriptors (other
// runs' pipes among them) must not stay open in the processes that never exec.
void ArrangeDescriptors(const ChildPlan& plan) {
    if (::dup2(plan.stdinFd, 0) < 0 || ::dup2(plan.outFd, 1) < 0 || ::dup2(plan.errFd, 2) < 0 ||
        ::dup2(plan.noteFd, kNoteFd) < 0 || ::fcntl(kNoteFd, F_SETFD, FD_CLOEXEC) != 0) {
        ::dup2(plan.noteFd, kNoteFd);
        Fail(Stage::Stdio);
    }
    if (::close_range(kNoteFd + 1, ~0u, 0) == 0) return;
    rlimit open{};
    const int last = ::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY
                         ? static_cast<int>(std::min<rlim_t>(open.rlim_cur, 1 << 20))
                         : 1 << 16;
    for (int fd = kNoteFd + 1; fd < last; ++fd) ::close(fd);
}

struct Isolation {
    bool network = false;
    bool processes = false;
};

// Namespaces of its own: as root directly; otherwise inside a new user namespace, which also lets the
// process limit count only this run's processes (Linux 5.14 and later). Without a PID namespace the run
// is still contained by its process group.
Isolation Isolate(const ChildPlan& plan, bool inNetwork) {
    const int user = plan.dropUser ? 0 : CLONE_NEWUSER;
    Isolation isolation;
    if (inNetwork) {
        isolation = {true, ::unshare(CLONE_NEWPID) == 0};
        return isolation;
    }
    if (::unshare(user | CLONE_NEWNET | CLONE_NEWPID) == 0) {
        isolation = {true, true};
    } else if (::unshare(user | CLONE_NEWNET) == 0) {
        isolation = {true, false};
    } else {
        return isolation;
    }
    if (user) {
        // Without a mapping the program would see itself as the overflow user; failures change nothing else.
        WriteSmallFile("/proc/self/setgroups", "deny");
        WriteSmallFile("/proc/self/uid_map", plan.uidMap);
        WriteSmallFile("/proc/self/gid_map", plan.gidMap);
    }
    return isolation;
}

[[noreturn]] void ExecProgram(const ChildPlan& plan, const Isolation& isolation, pid_t parent) {
    ::umask(077);
    if (::setrlimit(RLIMIT_CPU, &plan.cpu) != 0 || ::setrlimit(RLIMIT_AS, &plan.memory) != 0 ||
        ::setrlimit(RLIMIT_FSIZE, &plan.fileSize) != 0 || ::setrlimit(RLIMIT_CORE, &plan.core) != 0)
        Fail(Stage::Limits);
    // As a user of its own the count covers every run of the run-as user; in a user namespace only this
    // run's. Otherwise it would count the caller's own processes, so it is left alone.
    if ((plan.dropUser || isolation.network) && ::setrlimit(RLIMIT_NPROC, &plan.processes) != 0)
        Fail(Stage::Limits);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) Fail(Stage::NoNewPrivs);
    if (plan.dropUser) {
        if (::setgroups(0, nullptr) != 0) Fail(Stage::Groups);
        if (::setgid(plan.gid) != 0 || ::getegid() != plan.gid) Fail(Stage::Gid);
        if (::setuid(plan.uid) != 0 || ::geteuid() != plan.uid) Fail(Stage::Uid);
    }
    // A change of user clears the parent-death signal, so it is set afterwards.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::getppid() != parent) ::_exit(127);
    if (::chdir(plan.folder) != 0) Fail(Stage::Folder);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.binary, plan.argv, plan.envp);
    Fail(Stage::Exec);
}

// The first process of the PID namespace: starts the program and reaps whatever ends in the namespace.
// When the program ends it reports how and goes; the kernel then kills and reaps the rest of the
// namespace before this process counts as gone, so nothing the program started outlives the run.
[[noreturn]] void RunInit(const ChildPlan& plan, const Isolation& isolation) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    const pid_t program = ::_Fork();
    if (program < 0) Fail(Stage::Init);
    if (program == 0) ExecProgram(plan, isolation, 1);
    ::close(1);  // the program's output ends with the program
    ::close(2);
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(-1, &status, 0);
        if (done == program) {
            SendNote(NoteKind::Ended, Stage::None, status);
            ::_exit(0);
        }
        if (done < 0 && errno != EINTR) ::_exit(127);
    }
}

// The child of fork. With a PID namespace it only waits for the namespace's init (a process outside it
// must make it); without one it becomes the program itself.
[[noreturn]] void RunChild(const ChildPlan& plan) {
    // The parent's handlers and ignored signals are not the program's; signals stay blocked until exec.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
    ::setpgid(0, 0);
    // Entered before the descriptors are arranged, which closes the namespace's descriptor.
    const bool inNetwork = plan.network >= 0 && ::setns(plan.network, CLONE_NEWNET) == 0;
    ArrangeDescriptors(plan);
    const Isolation isolation = Isolate(plan, inNetwork);
    SendNote(NoteKind::Isolation, Stage::None, (isolation.network ? 1 : 0) | (isolation.processes ? 2 : 0));
    if (!isolation.processes) ExecProgram(plan, isolation, plan.parent);

    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);  // the calling thread waits for it: only the server's end
    if (::getppid() != plan.parent) ::_exit(127);
    const pid_t init = ::_Fork();
    if (init < 0) Fail(Stage::Init);
    if (init == 0) RunInit(plan, isolation);
    ::setpgid(init, init);  // also here, so the group exists before the parent can hear of it
    SendNote(NoteKind::Group, Stage::None, init);
    ::close(1);
    ::close(2);
    int status = 0;
    while (::waitpid(init, &status, 0) < 0 && errno == EINTR) {
    }
    // Killed before it could report (a timeout kills init and program together): so was the program.
    if (WIFSIGNALED(status)) SendNote(NoteKind::Ended, Stage::None, status);
    ::_exit(0);
}

// Removes a folder tree through descriptors, never following a link, so a program that swaps a folder
// for a link while it goes cannot make this remove anything outside it.
bool RemoveAt(int dirFd, const char* name, int depth) {
    if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT) return true;
    if ((errno != EISDIR && errno != EPERM) || depth > kMaxRemoveDepth) return false;
    int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        // A folder the program made unreadable; only reachable when it runs as the caller.
        ::fchmodat(dirFd, name, 0700, 0);
        fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) return false;
    ::fchmod(fd, 0700);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view child = entry->d_name;
        if (child == "." || child == "..") continue;
        ok = RemoveAt(::dirfd(dir), entry->d_name, depth + 1) && ok;
    }
    ::closedir(dir);
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && ok;
}

void RemoveFolder(const std::filesystem::path& folder) {
    Fd parent(::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd >= 0) RemoveAt(parent.fd, folder.filename().c_str(), 0);
}

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Making a network namespace for every run costs the kernel about as much as a tenth of a short replay,
// so as root each thread makes one (nothing in it but a loopback that is down) and its runs enter it.
// The run's user has no rights over a namespace root made, so it cannot bring an interface up; runs
// one after another cannot reach each other, as nothing of a run outlives it; and runs at the same
// time on other threads are in namespaces of their own. Not as another user: a namespace made in a
// user namespace of our own is the run's to change.
class ThreadNetwork {
public:
    ThreadNetwork() {
        std::thread([this] {
            if (::unshare(CLONE_NEWNET) == 0) fd_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        }).join();
    }
    ~ThreadNetwork() {
        if (fd_ >= 0) ::close(fd_);
    }
    ThreadNetwork(const ThreadNetwork&) = delete;
    ThreadNetwork& operator=(const ThreadNetwork&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

int SharedNetwork(bool dropUser) {
    if (!dropUser) return -1;
    thread_local ThreadNetwork network;
    return network.Fd();
}

struct RunAs {
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Resolves the run-as user when the caller is root; an error text when it cannot be used.
std::string ResolveUser(const std::string& name, RunAs& runAs) {
    if (::geteuid() != 0) return {};
    passwd entry{}, *found = nullptr;
    std::vector<char> buffer(16384);
    const int error = ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (error != 0 || !found) return "no user " + name + (error ? ": " + ErrnoText(error) : "");
    // Untrusted programs never keep root's powers.
    if (found->pw_uid == 0) return "will not run as root (" + name + ")";
    runAs = {true, found->pw_uid, found->pw_gid};
    return {};
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes the private folder (mode 0700, the run-as user's) with the input file in it.
std::string MakeFolder(const SandboxSpec& spec, const RunAs& runAs, std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path root =
        spec.tempRoot.empty() ? std::filesystem::temp_directory_path(ec) : spec.tempRoot;
    if (ec) return "no temporary folder: " + ec.message();
    std::string pattern = (root / "tess-sandbox-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return "cannot make a private folder in " + root.string() + ": " + ErrnoText(errno);
    folder = pattern;
    Fd dir(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0) return "cannot open the private folder: " + ErrnoText(errno);
    if (runAs.drop && ::fchown(dir.fd, runAs.uid, runAs.gid) != 0)
        return "cannot give the private folder to its user: " + ErrnoText(errno);
    if (spec.inputFileName.empty()) return {};
    Fd file(::openat(dir.fd, spec.inputFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0400));
    if (file.fd < 0) return "cannot make the input file: " + ErrnoText(errno);
    if (!WriteAll(file.fd, spec.inputFileContent)) return "cannot write the input file: " + ErrnoText(errno);
    if (runAs.drop && ::fchown(file.fd, runAs.uid, runAs.gid) != 0)
        return "cannot give the input file to its user: " + ErrnoText(errno);
    return {};
}

// Null-terminated pointers into strings that outlive the child's start.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

rlimit Limit(rlim_t soft, rlim_t hard) {
    return {soft, hard};
}

struct Pipes {
    Fd outRead, outWrite, errRead, errWrite, noteRead, noteWrite, devNull;
};

// One read from a stream that poll found ready; text keeps up to cap bytes, the rest is dropped.
void ReadSome(Fd& stream, std::string& text, size_t cap) {
    char buffer[65536];
    const ssize_t n = ::read(stream.fd, buffer, sizeof buffer);
    if (n > 0) {
        const size_t keep = std::min(static_cast<size_t>(n), cap - std::min(cap, text.size()));
        text.append(buffer, keep);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        stream.Reset();
    }
}

// What the notes said so far.
struct Heard {
    pid_t initGroup = 0;
    bool ended = false;
    int programStatus = 0;
};

void ReadNotes(Fd& notes, SandboxResult& result, Heard& heard) {
    Note note{};
    const ssize_t n = ::read(notes.fd, &note, sizeof note);
    if (n < 0 && errno == EINTR) return;
    if (n != static_cast<ssize_t>(sizeof note)) {  // end: exec closed it, or the child is gone
        notes.Reset();
        return;
    }
    switch (note.kind) {
        case NoteKind::Isolation:
            result.networkIsolated = (note.value & 1) != 0;
            result.processesIsolated = (note.value & 2) != 0;
            break;
        case NoteKind::Failed:
            result.error = std::string("the child could not ") + StageText(static_cast<Stage>(note.stage)) +
                           ": " + ErrnoText(note.value);
            break;
        case NoteKind::Group:
            heard.initGroup = note.value;
            break;
        case NoteKind::Ended:  // the init's word first; the child's only when the init could not give it
            if (!heard.ended) heard.programStatus = note.value;
            heard.ended = true;
            break;
    }
}

int PollMs(Clock::duration left) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::clamp<int64_t>(ms, 0, 1000));
}

// Reads the child's streams until it is gone and they are closed, killing the run at the deadline.
void Supervise(pid_t pid, Pipes& pipes, const SandboxLimits& limits, Clock::time_point start,
               SandboxResult& result) {
    Fd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));  // readable when it exits
    const Clock::time_point deadline = start + limits.wallTimeout;
    Clock::time_point drainEnd{};
    bool reaped = false, killed = false;
    int status = 0;
    rusage usage{};
    Heard heard;
    while (!reaped || pipes.outRead.fd >= 0 || pipes.errRead.fd >= 0 || pipes.noteRead.fd >= 0) {
        const Clock::time_point now = Clock::now();
        if (!reaped && !killed && now >= deadline) {
            // The namespace's init and everything in it; the child then reaps the init and leaves.
            ::kill(-(heard.initGroup > 0 ? heard.initGroup : pid), SIGKILL);
            result.timedOut = killed = true;
        }
        if (reaped && now >= drainEnd) break;
        pollfd fds[4];
        nfds_t count = 0;
        for (const Fd* fd : {&pipes.outRead, &pipes.errRead, &pipes.noteRead})
            if (fd->fd >= 0) fds[count++] = {fd->fd, POLLIN, 0};
        if (!reaped && pidFd.fd >= 0) fds[count++] = {pidFd.fd, POLLIN, 0};
        Clock::duration wait = reaped   ? drainEnd - now
                               : killed ? std::chrono::milliseconds(50)
                                        : deadline - now;
        if (!reaped && pidFd.fd < 0) wait = std::min<Clock::duration>(wait, std::chrono::milliseconds(10));
        if (::poll(fds, count, PollMs(wait)) < 0 && errno != EINTR) break;
        for (nfds_t i = 0; i < count; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (fds[i].fd == pipes.outRead.fd) ReadSome(pipes.outRead, result.out, limits.maxOutputBytes);
            if (fds[i].fd == pipes.errRead.fd) ReadSome(pipes.errRead, result.err, limits.maxOutputBytes);
            if (fds[i].fd == pipes.noteRead.fd) ReadNotes(pipes.noteRead, result, heard);
        }
        if (!reaped && ::wait4(pid, &status, WNOHANG, &usage) == pid) {
            reaped = true;
            result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            // Without a PID namespace the group is what holds the run: what it left running goes too.
            ::kill(-pid, SIGKILL);
            drainEnd = Clock::now() + kDrainGrace;
        }
    }
    if (!reaped) {  // poll itself failed: end the run rather than leave it behind
        ::kill(-pid, SIGKILL);
        if (heard.initGroup > 0) ::kill(-heard.initGroup, SIGKILL);
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (heard.ended) status = heard.programStatus;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.maxRssKb = usage.ru_maxrss;
}

rlim_t CpuSoftLimit(double seconds) {
    if (!(seconds >= 1)) return 1;  // NaN too
    return static_cast<rlim_t>(std::min(std::ceil(seconds), 1e9));
}

std::string CheckSpec(const SandboxSpec& spec) {
    if (spec.binary.empty() || spec.binary.front() != '/')
        return "the program must be named by an absolute path";
    if (!spec.inputFileName.empty() && !IsPlainFileName(spec.inputFileName))
        return "the input file name must be a plain file name";
    const bool wantsInput = std::any_of(spec.args.begin(), spec.args.end(), [](const std::string& arg) {
        return arg.find("{input}") != arg.npos;
    });
    if (wantsInput && spec.inputFileName.empty()) return "{input} is used but there is no input file";
    return {};
}

SandboxResult Run(const SandboxSpec& spec, const RunAs& runAs, const std::filesystem::path& folder) {
    SandboxResult result;
    const std::string inputPath = spec.inputFileName.empty() ? "" : (folder / spec.inputFileName).string();
    std::vector<std::string> argTexts{spec.binary};
    for (const std::string& arg : spec.args) argTexts.push_back(ReplaceAll(arg, "{input}", inputPath));
    std::vector<std::string> envTexts{"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + folder.string(),
                                      "TMPDIR=" + folder.string(), "XDG_DATA_HOME=" + folder.string()};
    std::vector<char*> argv = Pointers(argTexts), envp = Pointers(envTexts);
    const std::string uidMap = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1\n";
    const std::string gidMap = std::to_string(::getgid()) + " " + std::to_string(::getgid()) + " 1\n";
    const std::string folderText = folder.string();

    Pipes pipes;
    if (!MakePipe(pipes.outRead, pipes.outWrite) || !MakePipe(pipes.errRead, pipes.errWrite) ||
        !MakePipe(pipes.noteRead, pipes.noteWrite)) {
        result.error = "cannot make pipes: " + ErrnoText(errno);
        return result;
    }
    pipes.devNull.fd = AboveStdio(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (pipes.devNull.fd < 0) {
        result.error = "cannot open /dev/null: " + ErrnoText(errno);
        return result;
    }
    const rlim_t cpu = CpuSoftLimit(spec.limits.cpuSeconds);
    const ChildPlan plan{spec.binary.c_str(),
                         argv.data(),
                         envp.data(),
                         folderText.c_str(),
                         pipes.devNull.fd,
                         pipes.outWrite.fd,
                         pipes.errWrite.fd,
                         pipes.noteWrite.fd,
                         ::getpid(),
                         runAs.drop,
                         runAs.uid,
                         runAs.gid,
                         uidMap.c_str(),
                         gidMap.c_str(),
                         Limit(cpu, cpu + 1),
                         spec.limits.memoryBytes ? Limit(spec.limits.memoryBytes, spec.limits.memoryBytes)
                                                 : Limit(RLIM_INFINITY, RLIM_INFINITY),
                         Limit(spec.limits.fileBytes, spec.limits.fileBytes),
                         Limit(0, 0),
                         Limit(kMaxProcesses, kMaxProcesses),
                         SharedNetwork(runAs.drop)};

    // No signal handler of the caller may run in the child before it has reset them.
    sigset_t all, previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) RunChild(plan);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        result.error = "cannot fork: " + ErrnoText(forkError);
        return result;
    }
    ::setpgid(pid, pid);  // also here, so a kill of the group cannot come before the child made it
    pipes.outWrite.Reset();
    pipes.errWrite.Reset();
    pipes.noteWrite.Reset();
    pipes.devNull.Reset();
    Supervise(pid, pipes, spec.limits, start, result);
    result.started = result.error.empty();
    result.cpuLimitHit = result.started && !result.timedOut &&
                         (result.signal == SIGXCPU ||
                          (result.signal == SIGKILL && result.cpuSeconds >= static_cast<double>(cpu)));
    return result;
}

}  // namespace

SandboxResult RunSandboxed(const SandboxSpec& spec) {
    SandboxResult result;
    RunAs runAs;
    result.error = CheckSpec(spec);
    if (result.error.empty()) result.error = ResolveUser(spec.runAsUser, runAs);
    if (!result.error.empty()) return result;
    std::filesystem::path folder;
    result.error = MakeFolder(spec, runAs, folder);
    if (result.error.empty()) result = Run(spec, runAs, folder);
    if (!folder.empty()) RemoveFolder(folder);
    return result;
}

}  // namespace tess::server
