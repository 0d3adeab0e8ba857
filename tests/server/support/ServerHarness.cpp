/*
 * Runs the real server and game binaries for a test and talks to them from outside, over HTTP, SQL
 * and the admin command line. The constructor makes a folder and a database, migrates it, starts
 * the server, waits for its health check and only then starts workers. Long-lived processes go
 * through Spawn, which gives them the same database, ticket key and verifier and a log in the
 * folder; short commands go through RunCapture, which waits and returns their output. The
 * recording helper at the end needs no server: it has the game play itself and then verify its own
 * log.
 */
#include "server/support/ServerHarness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <curl/curl.h>
#include <pqxx/pqxx>

#include "server/tournament/Crypto.h"
#include "server/tournament/LogCodec.h"
#include "server/support/PgCluster.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tess::test {

namespace {

// The port in the zeroed address is 0, which makes the kernel pick a free one at bind; getsockname
// then reads back the choice.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a program to its end; its standard output (and status).
std::string RunCapture(const std::vector<std::string>& args, const std::vector<std::string>& env, int* status) {
    int fds[2];
    // With close-on-exec, a process started meanwhile by another thread does not keep the write
    // end open past its exec, which would hold back the end of the output. The copy that dup2
    // makes as standard output does not carry the flag, so the child keeps that one.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // Their remarks on standard error are not the test's; a failure shows in the status and the output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The caller's entries go first because glibc's getenv returns the first of two with the same
    // name. The pointers are taken only once the vector is complete, since growing it could move
    // the strings.
    std::vector<std::string> fullEnv = env;
    for (char** e = environ; *e; ++e) fullEnv.emplace_back(*e);
    for (const auto& e : fullEnv) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[65536];
        // The pipe is drained before waitpid: a child with more output than the pipe holds would
        // block in write and never exit. A read of 0 means the last write end is closed, which is
        // why the parent closed its own first.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fds[0]);
    int st = 0;
    if (rc == 0) ::waitpid(pid, &st, 0);
    // The status is -1 when the program could not be started, its exit code when it ended by
    // itself, and 128 plus the signal otherwise, so a SIGKILL (9) gives 137.
    if (status) *status = rc != 0 ? -1 : (WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
    return out;
}

// curl takes a return value other than the size it passed as an error and ends the transfer.
size_t Collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// curl calls this once per header line. "Content-Type: text/html" is stored as "content-type" with
// the value "text/html", so tests look names up in lower case. The status line and the closing
// blank line have no colon and are skipped; of a repeated header the last one stays.
size_t CollectHeader(char* data, size_t size, size_t n, void* out) {
    std::string line(data, size * n);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
    }
    return size * n;
}

}  // namespace

std::string ServerHarness::ServerBinary() { return TESS_SERVER_BINARY; }
std::string ServerHarness::GameBinary() { return TESS_GAME_BINARY; }

ServerHarness::ServerHarness(Options options) {
    server::Crypto::Init();
    char name[] = "/tmp/tess-server-test-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
    folder_ = name;
    databaseUrl_ = SharedPgCluster().CreateDatabase();
    // The key is derived from the unique folder name, so it differs between harnesses but stays
    // the same when the server is started again or more workers join.
    ticketKey_ = server::Crypto::Base64(server::Crypto::Sha256(folder_.string()));
    int status = 0;
    RunCapture({ServerBinary(), "--database", databaseUrl_, "migrate"}, {}, &status);
    if (status != 0) throw std::runtime_error("tessaroo-server migrate failed");
    port_ = FreePort();
    serveArgs_ = options.serveArgs;
    StartServe();
    workerArgs_ = options.workerArgs;
    for (int i = 0; i < options.workers; ++i) StartWorker();
}

// The processes are waited for before the folder goes, because their logs are in it.
ServerHarness::~ServerHarness() {
    StopWorkers();
    if (serve_ > 0) {
        ::kill(serve_, SIGTERM);
        int st = 0;
        ::waitpid(serve_, &st, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

// Uses the port and arguments kept from construction, so after KillServe the server comes back at
// the same address. It overwrites serve_, so an earlier server must have ended first.
void ServerHarness::StartServe() {
    std::vector<std::string> serve = {ServerBinary(),        "serve",     "--port",
                                      std::to_string(port_), "--threads", "4"};
    serve.insert(serve.end(), serveArgs_.begin(), serveArgs_.end());
    serve_ = Spawn(serve, "serve.log");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Get("/v1/health").status != 200) {
        if (std::chrono::steady_clock::now() > until)
            throw std::runtime_error("the server did not come up:\n" + Logs());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ServerHarness::KillServe() {
    if (serve_ <= 0) return;
    ::kill(serve_, SIGKILL);
    int st = 0;
    ::waitpid(serve_, &st, 0);
    // Forgetting the reaped pid keeps the destructor from signalling a number the system may have
    // given to another process.
    serve_ = -1;
}

pid_t ServerHarness::Spawn(const std::vector<std::string>& args, const std::string& logName) const {
    // The counter gives each process a log of its own, such as 1-serve.log and then 2-worker.log,
    // so a restarted server does not write into the earlier log.
    const auto log = (folder_ / (std::to_string(++spawned_) + "-" + logName)).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions run in the order they were added: standard output must already be the log when
    // standard error is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Unlike RunCapture, this builds the environment from scratch, so settings of the developer's
    // shell do not reach the server. Only the sanitizer options are carried over.
    std::vector<std::string> env = {"TESSAROO_DATABASE_URL=" + databaseUrl_, "TESSAROO_TICKET_KEY=" + ticketKey_,
                                    "TESSAROO_VERIFIER=" + GameBinary(), "PATH=/usr/bin:/bin"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ASAN_OPTIONS=", 0) == 0 || std::string(*e).rfind("UBSAN_OPTIONS=", 0) == 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

pid_t ServerHarness::StartWorker(const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args = {ServerBinary(), "worker", "--id", "test-worker-" + std::to_string(workers_.size() + 1)};
#ifdef TESS_SANITIZED
    // AddressSanitizer reserves terabytes of address space: a sanitized verifier runs without that limit.
    args.insert(args.end(), {"--memory-mb", "0"});
#endif
    // The harness-wide arguments come before those of this one call.
    args.insert(args.end(), workerArgs_.begin(), workerArgs_.end());
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    workers_.push_back(Spawn(args, "worker.log"));
    return workers_.back();
}

void ServerHarness::StopWorkers() {
    // Signalling them all before the first wait lets the workers wind down side by side, so the
    // stop takes as long as the slowest one and not the sum.
    for (pid_t p : workers_) ::kill(p, SIGTERM);
    for (pid_t p : workers_) {
        int st = 0;
        ::waitpid(p, &st, 0);
    }
    workers_.clear();
}

ServerHarness::Answer ServerHarness::Request(const std::string& method, const std::string& path, const std::string& body,
                                             const std::string& token, const std::vector<std::string>& headers) const {
    Answer a;
    CURL* curl = curl_easy_init();
    const std::string url = BaseUrl() + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // Keeps curl from using signals for its timeouts, which matters when tests send requests from
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!body.empty() || method == "POST") {
        // curl keeps only the pointer, so the body must live until the transfer is done. The
        // explicit size lets it contain zero bytes, and a POST without a body still goes through
        // here to send a length of 0.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
    if (!token.empty()) list = curl_slist_append(list, ("Authorization: Bearer " + token).c_str());
    for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &a.raw);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &a.headers);
    // When the transfer fails, the status is left as it was initialised; no exception is thrown.
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &a.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    // With exceptions off, an answer that is not JSON gives a discarded value, and its text can
    // still be read in raw.
    a.body = nlohmann::json::parse(a.raw, nullptr, false);
    return a;
}

nlohmann::json ServerHarness::Admin(const std::vector<std::string>& args, int* exitCode) const {
    std::vector<std::string> all = {ServerBinary(), "--database", databaseUrl_, "admin", "--as", "test"};
    all.insert(all.end(), args.begin(), args.end());
    int status = 0;
    const auto out = RunCapture(all, {}, &status);
    if (exitCode) *exitCode = status;
    // Output that is not JSON gives a discarded value here too, so a test of a failing command can
    // look at the exit code instead.
    return nlohmann::json::parse(out, nullptr, false);
}

std::pair<std::string, int64_t> ServerHarness::Player(const std::string& name, int64_t coins) {
    const auto a = Post("/v1/players", {{"name", name}});
    if (a.status != 201) throw std::runtime_error("cannot create " + name + ": " + a.raw);
    const auto id = a.body["player"].get<int64_t>();
    if (coins > 0) Admin({"credit", std::to_string(id), std::to_string(coins), "--transfer-id", "test-credit-" + name});
    return {a.body["token"].get<std::string>(), id};
}

// A job in any state but 'done' counts as pending, so one that ends otherwise makes this run to
// the limit and return false. An empty table counts as idle at once: queue the work before
// calling. A limit of 0 returns false without asking.
bool ServerHarness::WaitForIdleQueue(double seconds) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (Sql("SELECT count(*) FROM jobs WHERE state <> 'done'") == "0") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string ServerHarness::Sql(const std::string& query) const {
    pqxx::connection c(databaseUrl_);
    // Without a surrounding transaction each statement takes effect by itself, so changes made
    // here are visible to the server straight away.
    pqxx::nontransaction n(c);
    auto r = n.exec(query);
    // Only the first column of the first row is returned; no row and a NULL both give an empty
    // string.
    if (r.empty() || r[0][0].is_null()) return {};
    return r[0][0].as<std::string>();
}

std::string ServerHarness::Logs() const {
    std::string all;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder_, ec))
        if (e.path().extension() == ".log") {
            auto text = ReadFile(e.path());
            // Keeps the end of a long log, where the reason for a failure usually is: of 4100
            // bytes the first 100 are dropped.
            if (text.size() > 4000) text = "..." + text.substr(text.size() - 4000);
            all += "== " + e.path().filename().string() + "\n" + text;
        }
    return all;
}

RecordedMatch RecordAutoplay(uint64_t seed, const nlohmann::json& rules, const std::string& matchId,
                             const std::vector<std::string>& extraArgs) {
    char name[] = "/tmp/tess-record-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
    const std::filesystem::path dir = name;
    {
        // The temporary stream is closed at the end of this statement, so the rules are fully
        // written before the game starts.
        std::ofstream(dir / "rules.json") << rules.dump();
    }
    std::vector<std::string> args = {ServerHarness::GameBinary(), "--headless", "--autoplay", "--seed", std::to_string(seed),
                                     "--rules", (dir / "rules.json").string(), "--match-id", matchId, "--data-dir",
                                     (dir / "data").string(), "--record", (dir / "log.jsonl").string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int status = 0;
    RunCapture(args, {}, &status);
    if (status != 0) throw std::runtime_error("the autoplay run failed");
    RecordedMatch m;
    m.log = ReadFile(dir / "log.jsonl");
    const auto out = RunCapture({ServerHarness::GameBinary(), "--verify", (dir / "log.jsonl").string()}, {}, &status);
    // Only the first line of the output is parsed. Without a line break find returns npos and
    // substr takes the whole text.
    const auto j = nlohmann::json::parse(out.substr(0, out.find('\n')), nullptr, false);
    if (!j.is_object() || !j.contains("score")) throw std::runtime_error("the recorded log does not verify: " + out);
    m.score = j["score"].get<int64_t>();
    // 3600 frames at 60 a second give 60 seconds; 60 is also assumed when the verifier names no
    // rate.
    m.gameSeconds = j.value("frames", 0.0) / j.value("fps", 60.0);
    // A missing or null matchFrames falls back to the length of the whole game.
    m.matchSeconds = j.contains("matchFrames") && j["matchFrames"].is_number() ? j["matchFrames"].get<double>() / j.value("fps", 60.0)
                                                                                : m.gameSeconds;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return m;
}

nlohmann::json SubmitBody(const std::string& ticket, int64_t score, const std::string& log) {
    // The compressed log is binary, which a JSON string cannot hold, hence the Base64 around it.
    return {{"ticket", ticket}, {"score", score}, {"log", server::Crypto::Base64(server::LogCodec::Compress(log))}};
}

}  // namespace tess::test
