#include "server/support/PgCluster.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <pqxx/pqxx>

namespace tess::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kBinDir = "/usr/lib/postgresql/15/bin";
constexpr int kPort = 5432;  // only names the socket file, and every cluster has a socket folder of its own
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kStopTimeout = std::chrono::seconds(30);

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

// Polls for the child's end; false when it is still running at the limit.
bool WaitExit(pid_t pid, Clock::duration limit, int& status) {
    const Clock::time_point end = Clock::now() + limit;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<std::string> PidFileLines(const std::filesystem::path& data) {
    std::ifstream in(data / "postmaster.pid");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The System V segment of a crashed server stays attached while its backends live; a new server refuses
// to start until it is free.
bool SharedMemoryInUse(const std::vector<std::string>& pidFile) {
    if (pidFile.size() < 7) return false;
    std::istringstream fields(pidFile[6]);
    long key = 0;
    int id = -1;
    if (!(fields >> key >> id)) return false;
    shmid_ds state{};
    return ::shmctl(id, IPC_STAT, &state) == 0 && state.shm_nattch > 0;
}

std::string PercentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Running, not a zombie that its new parent has yet to reap.
bool Alive(pid_t pid) {
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field, state;
    stat >> field >> field >> state;  // pid (name) state: no name here has a space
    return state != "Z";
}

pid_t PidIn(const std::filesystem::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// A test binary ended by a signal takes its server with it but leaves the folder: those of binaries and
// servers that are gone are removed when the next cluster starts.
void RemoveAbandonedFolders() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
        if (entry.path().filename().string().rfind("tess-pg-", 0) != 0) continue;
        const pid_t owner = PidIn(entry.path() / "owner.pid");
        if (owner <= 0 || Alive(owner) || Alive(PidIn(entry.path() / "data/postmaster.pid"))) continue;
        std::filesystem::remove_all(entry.path(), ec);
    }
}

bool OnMainThread() {
    return ::gettid() == ::getpid();
}

}  // namespace

std::unique_ptr<PgCluster> PgCluster::Start() {
    Account account;
    if (::geteuid() == 0) {
        const passwd* postgres = ::getpwnam("postgres");
        if (!postgres)
            throw std::runtime_error("PostgreSQL will not run as root and there is no user postgres");
        account = {true, postgres->pw_uid, postgres->pw_gid};
    }
    RemoveAbandonedFolders();
    // Under /tmp, not $TMPDIR: the postgres user must be able to reach it.
    std::string pattern = "/tmp/tess-pg-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a cluster folder: " + ErrnoText(errno));
    std::unique_ptr<PgCluster> cluster(new PgCluster(pattern, account));
    std::ofstream(cluster->folder_ / "owner.pid") << ::getpid() << "\n";
    if (account.drop && ::chown(pattern.c_str(), account.uid, account.gid) != 0)
        throw std::runtime_error("cannot give the cluster folder to postgres: " + ErrnoText(errno));
    cluster->InitDb();
    cluster->Launch();
    pqxx::connection admin(cluster->Url("postgres"));
    pqxx::nontransaction(admin).exec0("CREATE DATABASE tessaroo");
    return cluster;
}

PgCluster::PgCluster(std::filesystem::path folder, Account account)
    : folder_(std::move(folder)), account_(account) {}

PgCluster::~PgCluster() {
    Stop(true);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

int PgCluster::Port() const {
    return kPort;
}

std::string PgCluster::Url(const std::string& database) const {
    return "postgresql:///" + PercentEncoded(database) + "?host=" + PercentEncoded(folder_.string()) +
           "&port=" + std::to_string(kPort) + "&user=tessaroo";
}

std::string PgCluster::CreateDatabase() {
    const std::string name = "test_" + std::to_string(++databases_);
    pqxx::connection admin(Url("postgres"));
    // FILE_COPY: a copy of template1's files and a checkpoint, which fsync=off makes cheap; the default
    // writes the whole template into the WAL.
    pqxx::nontransaction(admin).exec0("CREATE DATABASE " + admin.quote_name(name) + " STRATEGY FILE_COPY");
    return Url(name);
}

void PgCluster::InitDb() {
    const pid_t pid = Spawn({kBinDir + "/initdb", "-D", (folder_ / "data").string(), "-U", "tessaroo", "-A",
                             "trust", "-E", "UTF8", "--locale=C", "--no-sync", "--no-instructions"});
    int status = 0;
    if (!WaitExit(pid, kStartTimeout, status)) {
        ::kill(pid, SIGKILL);
        WaitExit(pid, kStopTimeout, status);
        Fail("initdb did not finish");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("initdb failed");
}

bool PgCluster::Running() {
    int status = 0;
    if (postmaster_ > 0 && ::waitpid(postmaster_, &status, WNOHANG) != 0) postmaster_ = -1;
    return postmaster_ > 0;
}

void PgCluster::Launch() {
    if (Running()) return;
    const std::filesystem::path data = folder_ / "data";
    // After a crash the backends notice the postmaster's death and leave; a new server refuses to start
    // while they hold the old shared memory.
    const std::vector<std::string> previous = PidFileLines(data);
    const Clock::time_point freed = Clock::now() + kStopTimeout;
    while (SharedMemoryInUse(previous) && Clock::now() < freed)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    postmaster_ = Spawn({kBinDir + "/postgres", "-D", data.string(), "-c", "listen_addresses=", "-c",
                         "unix_socket_directories=" + folder_.string(), "-c", "port=" + std::to_string(kPort),
                         // Losing the page cache is no concern of a test; a crash of the server still
                         // keeps every commit, since commits stay synchronous.
                         "-c", "fsync=off", "-c", "full_page_writes=off", "-c", "shared_buffers=16MB", "-c",
                         "max_connections=60", "-c", "jit=off"});
    // Ready when the server writes "ready" as the status line of its pid file, as pg_ctl -w reads it.
    const Clock::time_point end = Clock::now() + kStartTimeout;
    while (true) {
        const std::vector<std::string> lines = PidFileLines(data);
        if (lines.size() >= 8 && lines[0] == std::to_string(postmaster_) && lines[7].rfind("ready", 0) == 0)
            return;
        int status = 0;
        if (::waitpid(postmaster_, &status, WNOHANG) == postmaster_) {
            postmaster_ = -1;
            Fail("the server did not start");
        }
        if (Clock::now() >= end) {
            Stop(true);
            Fail("the server did not get ready");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void PgCluster::Stop(bool immediate) {
    if (postmaster_ <= 0) return;
    ::kill(postmaster_, immediate ? SIGQUIT : SIGINT);
    int status = 0;
    if (!WaitExit(postmaster_, kStopTimeout, status)) {
        ::kill(postmaster_, SIGKILL);
        WaitExit(postmaster_, kStopTimeout, status);
    }
    postmaster_ = -1;
}

void PgCluster::StartAgain() {
    Launch();
}

void PgCluster::Kill9() {
    const std::vector<std::string> lines = PidFileLines(folder_ / "data");
    const pid_t named = lines.empty() ? postmaster_ : static_cast<pid_t>(std::atol(lines[0].c_str()));
    if (named <= 0) return;
    ::kill(named, SIGKILL);
    int status = 0;
    if (postmaster_ > 0) WaitExit(postmaster_, kStopTimeout, status);
    postmaster_ = -1;
}

// The command runs as the cluster's user in its folder, with a small environment of its own and the
// log as its output. A child of the main thread dies with the test binary, however the binary ends.
pid_t PgCluster::Spawn(const std::vector<std::string>& argv) const {
    std::vector<std::string> envTexts{"PATH=/usr/bin:/bin", "LANG=C", "TZ=UTC", "HOME=" + folder_.string()};
    std::vector<char*> args, env;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (std::string& text : envTexts) env.push_back(text.data());
    env.push_back(nullptr);
    const int log = ::open((folder_ / "server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log < 0 || devNull < 0) {
        const int error = errno;
        if (log >= 0) ::close(log);
        if (devNull >= 0) ::close(devNull);
        throw std::runtime_error("cannot open the cluster's log: " + ErrnoText(error));
    }
    const bool dieWithUs = OnMainThread();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::dup2(devNull, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
        if (account_.drop &&
            (::setgroups(0, nullptr) != 0 || ::setgid(account_.gid) != 0 || ::setuid(account_.uid) != 0))
            ::_exit(126);
        if (dieWithUs)
            ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);  // set after the change of user, which clears it
        if (::getppid() != parent || ::chdir(folder_.c_str()) != 0) ::_exit(126);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    const int forkError = errno;
    ::close(log);
    ::close(devNull);
    if (pid < 0) throw std::runtime_error("cannot fork: " + ErrnoText(forkError));
    return pid;
}

std::string PgCluster::LogTail() const {
    std::ifstream in(folder_ / "server.log", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

void PgCluster::Fail(const std::string& what) const {
    throw std::runtime_error("PostgreSQL cluster in " + folder_.string() + ": " + what + "\n" + LogTail());
}

PgCluster& SharedPgCluster() {
    // A failed start is kept, so every test that needs the cluster reports it without trying again.
    struct Shared {
        std::unique_ptr<PgCluster> cluster;
        std::string error;
    };
    static Shared shared = [] {
        Shared made;
        try {
            made.cluster = PgCluster::Start();
        } catch (const std::exception& e) {
            made.error = e.what();
        }
        return made;
    }();
    if (!shared.cluster) throw std::runtime_error(shared.error);
    return *shared.cluster;
}

}  // namespace tess::test
