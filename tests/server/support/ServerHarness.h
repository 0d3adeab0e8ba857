#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess::test {

// A real tessaroo-server for a test: a fresh database in the binary's throwaway cluster, the schema
// migrated by the program itself, `serve` on a free loopback port and verification workers, each a
// process of its own (their output in files of the harness's folder, printed when a test fails).
class ServerHarness {
public:
    struct Options {
        int workers = 1;
        std::vector<std::string> workerArgs;
        std::vector<std::string> serveArgs;
    };
    explicit ServerHarness(Options options);
    ServerHarness() : ServerHarness(Options{}) {}
    ~ServerHarness();
    ServerHarness(const ServerHarness&) = delete;
    ServerHarness& operator=(const ServerHarness&) = delete;

    struct Answer {
        long status = 0;
        nlohmann::json body;  // discarded when the body is not JSON
        std::string raw;
        std::map<std::string, std::string> headers;  // lower-case names
    };
    Answer Request(const std::string& method, const std::string& path, const std::string& body = {},
                   const std::string& token = {}, const std::vector<std::string>& headers = {}) const;
    Answer Get(const std::string& path, const std::string& token = {}) const { return Request("GET", path, {}, token); }
    Answer Post(const std::string& path, const nlohmann::json& body, const std::string& token = {}) const {
        return Request("POST", path, body.dump(), token);
    }

    // `tessaroo-server admin ARGS...`: its JSON answer (null when it printed none); status in *exitCode.
    nlohmann::json Admin(const std::vector<std::string>& args, int* exitCode = nullptr) const;
    // A guest with a wallet credited with `coins`: {token, player}.
    std::pair<std::string, int64_t> Player(const std::string& name, int64_t coins);

    // A worker with the harness's worker arguments and these.
    pid_t StartWorker(const std::vector<std::string>& extraArgs = {});
    const std::vector<pid_t>& Workers() const { return workers_; }
    void StopWorkers();
    pid_t ServePid() const { return serve_; }
    // `serve` dies (kill -9) and comes back on the same port (waiting until it answers).
    void KillServe();
    void StartServe();
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& DatabaseUrl() const { return databaseUrl_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // Waits (up to `seconds`) until no job is waiting or running.
    bool WaitForIdleQueue(double seconds) const;
    // One SQL query's first column of the first row, as text ("" for none): the test's view of the books.
    std::string Sql(const std::string& query) const;
    std::string Logs() const;

    static std::string ServerBinary();
    static std::string GameBinary();

private:
    pid_t Spawn(const std::vector<std::string>& args, const std::string& logName) const;

    std::filesystem::path folder_;
    std::string databaseUrl_;
    std::string ticketKey_;
    int port_ = 0;
    pid_t serve_ = -1;
    std::vector<pid_t> workers_;
    std::vector<std::string> workerArgs_;
    std::vector<std::string> serveArgs_;
    mutable int spawned_ = 0;
};

// A whole match played by the game's bot on a ticket's seed and rules, recorded with the ticket's
// match id in its input log.
struct RecordedMatch {
    std::string log;  // the input log's text
    int64_t score = 0;
    double gameSeconds = 0;   // the whole log's game time
    double matchSeconds = 0;  // from the match's start to its submission, as the server measures it
};
RecordedMatch RecordAutoplay(uint64_t seed, const nlohmann::json& rules, const std::string& matchId,
                             const std::vector<std::string>& extraArgs = {});
// The submit request's body for a log: {"ticket", "score", "log": base64(gzip(log))}.
nlohmann::json SubmitBody(const std::string& ticket, int64_t score, const std::string& log);

}  // namespace tess::test
