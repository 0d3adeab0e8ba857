#include "server/verify/Worker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <future>

#include <iostream>
#include <thread>

#include "server/tournament/LogCodec.h"
#include "server/tournament/Settlement.h"

namespace tess::server {

namespace {

class JobNotices final : public pqxx::notification_receiver {
public:
    explicit JobNotices(pqxx::connection_base& c) : pqxx::notification_receiver(c, "tessaroo_jobs") {}
    void operator()(const std::string&, int) override {}
};

std::string DefaultId() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::string(host) + ":" + std::to_string(::getpid());
}

}  // namespace

Worker::Worker(Database& db, WorkerSettings settings) : db_(db), settings_(std::move(settings)) {
    if (settings_.id.empty()) settings_.id = DefaultId();
    // Run as root, the verifier runs as the sandbox's user, who may not reach the build or install folder
    // (a checkout under /root): the worker keeps a copy of its own that this user can run.
    if (::geteuid() == 0 && !settings_.runAsUser.empty()) {
        char folder[] = "/tmp/tessaroo-verifier-XXXXXX";
        std::error_code ec;
        if (::mkdtemp(folder)) {
            const auto copy = std::filesystem::path(folder) / "tessaroo";
            if (std::filesystem::copy_file(settings_.verifier, copy, ec) && ::chmod(folder, 0755) == 0 && ::chmod(copy.c_str(), 0755) == 0) {
                verifierCopy_ = folder;
                settings_.verifier = copy.string();
            } else {
                std::filesystem::remove_all(folder, ec);
            }
        }
    }
}

Worker::~Worker() {
    std::error_code ec;
    if (!verifierCopy_.empty()) std::filesystem::remove_all(verifierCopy_, ec);
}

std::optional<Worker::Claim> Worker::ClaimNext(bool* more) {
    // Claiming a job and reading what it needs is one round of the database. Its commit need not wait for
    // the disk: a claim lost in a crash leaves the job queued, as it was.
    return db_.InTransaction([&](pqxx::work& w) -> std::optional<Claim> {
        w.exec0("SET LOCAL synchronous_commit = off");
        auto r = w.exec_params(
            "WITH claimed AS (UPDATE jobs SET state = 'running', lease_holder = $1, lease_expires = now() + make_interval(secs => $2), "
            "attempts = attempts + 1 WHERE id = (SELECT id FROM jobs WHERE state = 'queued' OR (state = 'running' AND "
            "lease_expires < now()) ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING id, match_id, attempts) "
            "SELECT c.id, c.match_id, c.attempts, m.seed, m.rules::text, m.claimed_score, m.running_scores::text, "
            "extract(epoch FROM m.submitted_at - m.issued_at)::float8, l.log_gz, "
            "EXISTS (SELECT 1 FROM jobs o WHERE o.state = 'queued' AND o.id > c.id) FROM claimed c JOIN matches m ON m.id = c.match_id "
            "JOIN match_logs l ON l.match_id = c.match_id",
            settings_.id, static_cast<int64_t>(settings_.lease.count()));
        if (r.empty()) return std::nullopt;
        Claim c{r[0][0].as<int64_t>(), r[0][1].as<int64_t>(), r[0][2].as<int>(), {}, {}};
        c.facts.matchId = c.match;
        c.facts.seed = r[0][3].as<uint64_t>();
        c.facts.rules = nlohmann::json::parse(r[0][4].as<std::string>());
        c.facts.claimedScore = r[0][5].as<int64_t>();
        // {1,2,3} as text: the array literal is read back as numbers.
        std::string scores = r[0][6].as<std::string>();
        for (auto& ch : scores)
            if (ch == '{') ch = '[';
            else if (ch == '}') ch = ']';
        c.facts.runningScores = nlohmann::json::parse(scores).get<std::vector<int64_t>>();
        c.facts.elapsedSeconds = r[0][7].as<double>();
        c.gz = pqxx::binarystring(r[0][8]).str();
        if (more) *more = r[0][9].as<bool>();
        return c;
    });
}

bool Worker::RunOne() {
    auto claim = ClaimNext(nullptr);
    if (!claim) return false;
    Record(*claim, Verify(*claim));
    return true;
}

// While one job replays, the previous verdict is recorded and, when more jobs wait, the next one is
// claimed: the database's round trips overlap the replay instead of adding to it. With the queue
// nearly empty nothing is claimed ahead, so a job never waits behind another while a worker is idle.
bool Worker::RunPipelined(const std::atomic<bool>& stop) {
    bool more = false;
    auto current = ClaimNext(&more);
    if (!current) return false;
    std::future<void> recording;
    while (current) {
        bool nextMore = false;
        std::future<std::optional<Claim>> next;
        if (more && !stop) next = std::async(std::launch::async, [&] { return ClaimNext(&nextMore); });
        auto outcome = Verify(*current);
        if (recording.valid()) recording.get();
        recording = std::async(std::launch::async, [this, c = std::move(*current), o = std::move(outcome)] { Record(c, o); });
        current.reset();
        if (next.valid()) {
            current = next.get();
            more = nextMore;
        } else if (!stop) {
            current = ClaimNext(&more);
        }
    }
    recording.get();
    return true;
}

void Worker::GiveBack(const Claim& claim, const std::string& error) {
    std::cerr << "tessaroo-server worker: job " << claim.job << " failed: " << error << '\n';
    db_.InTransaction([&](pqxx::work& w) {
        w.exec_params0("UPDATE jobs SET state = 'queued', lease_holder = NULL, lease_expires = NULL, last_error = $3 "
                       "WHERE id = $1 AND lease_holder = $2 AND state = 'running'",
                       claim.job, settings_.id, error.substr(0, 500));
    });
}

Worker::Outcome Worker::Verify(const Claim& claim) {
    try {
        return VerifyOrThrow(claim);
    } catch (const std::exception& e) {
        return Outcome{std::nullopt, e.what()};
    }
}

Worker::Outcome Worker::VerifyOrThrow(const Claim& claim) {
    nlohmann::json output;
    std::string failure;
    std::string log;
    double sandboxMs = 0, verifierCpuMs = 0;
    if (LogCodec::Expand(claim.gz, settings_.maxLogBytes, log) != LogCodec::Outcome::Ok) {
        failure = "the stored log does not expand";
    } else {
        SandboxSpec spec;
        spec.binary = settings_.verifier;
        spec.args = {"--verify", "{input}"};
        spec.inputFileName = "match.jsonl";
        spec.inputFileContent = std::move(log);
        spec.limits = settings_.limits;
        spec.runAsUser = settings_.runAsUser;
        const auto result = RunSandboxed(spec);
        sandboxMs = 1000 * result.wallSeconds;
        verifierCpuMs = 1000 * result.cpuSeconds;
        if (!result.started) {
            // Our failure, not the log's: the job goes back to the queue (flagged once it failed too often).
            if (claim.attempts < settings_.maxAttempts) return Outcome{std::nullopt, "the verifier did not start: " + result.error};
            failure = "the verifier did not start: " + result.error;
        } else {
            if (!result.networkIsolated && !warnedNetwork_) {
                warnedNetwork_ = true;
                std::cerr << "tessaroo-server worker: the verifier runs without a network namespace of its own here\n";
            }
            const auto line = result.out.substr(0, result.out.find('\n'));
            output = nlohmann::json::parse(line, nullptr, false);
            if (result.timedOut) failure = "the verifier ran past its time limit";
            else if (result.cpuLimitHit) failure = "the verifier ran past its CPU limit";
            else if (result.signal) failure = "the verifier was ended by signal " + std::to_string(result.signal);
            else if (output.is_discarded()) failure = "the verifier gave no answer: " + result.err.substr(0, 300);
            if (!failure.empty()) output = nullptr;
        }
    }
    auto verdict = FairPlay::Judge(claim.facts, output, failure, settings_.fairPlay);
    verdict.evidence["worker"] = settings_.id;
    verdict.evidence["attempt"] = claim.attempts;
    // What the replay cost: the operator's view of a log built to run long, and of the workers' speed.
    verdict.evidence["sandboxMs"] = std::round(sandboxMs * 10) / 10;
    verdict.evidence["verifierCpuMs"] = std::round(verifierCpuMs * 10) / 10;
    return Outcome{std::move(verdict), {}};
}

void Worker::Record(const Claim& claim, const Outcome& outcome) {
    if (!outcome.verdict) return GiveBack(claim, outcome.giveBack);
    const auto& verdict = *outcome.verdict;
    try {
        RecordVerdict(claim, verdict);
    } catch (const DatabaseUnavailable&) {
        throw;  // the lease runs out and the job is taken again
    } catch (const std::exception& e) {
        GiveBack(claim, e.what());
    }
}

void Worker::RecordVerdict(const Claim& claim, const FairPlay::Verdict& verdict) {
    db_.InTransaction([&](pqxx::work& w) {
        // Nor does the verdict's commit wait for the disk: the log says it after the commit that stored
        // the submission, and any later commit that waits (a join paid with the winnings) brings it
        // along. A verdict lost in a crash of the database leaves the job running until its lease ends,
        // and it is verified again to the same verdict.
        w.exec0("SET LOCAL synchronous_commit = off");
        // Only the lease holder records the verdict: a worker whose lease ran out and was taken over
        // leaves it to the new holder.
        auto job = w.exec_params("SELECT 1 FROM jobs WHERE id = $1 AND state = 'running' AND lease_holder = $2 FOR UPDATE", claim.job,
                                 settings_.id);
        if (job.empty()) return;
        Settlement::ApplyVerdict(w, claim.match, verdict.replayedScore, verdict.flags, verdict.evidence, "worker:" + settings_.id);
        w.exec_params0("UPDATE jobs SET state = 'done', finished_at = now(), lease_expires = NULL WHERE id = $1", claim.job);
    });
}

void Worker::Run(const std::atomic<bool>& stop) {
    std::unique_ptr<pqxx::connection> listener;
    std::unique_ptr<JobNotices> notices;
    auto lastSweep = std::chrono::steady_clock::now() - settings_.sweepEvery;
    while (!stop) {
        try {
            if (!listener) {
                listener = db_.Connect();
                notices = std::make_unique<JobNotices>(*listener);
            }
            while (!stop && RunPipelined(stop)) {
            }
            if (std::chrono::steady_clock::now() - lastSweep >= settings_.sweepEvery) {
                lastSweep = std::chrono::steady_clock::now();
                Settlement::Sweep(db_, "worker:" + settings_.id);
            }
            if (!stop) listener->await_notification(1, 0);
        } catch (const std::exception& e) {
            // The database went away: start again once it is back.
            std::cerr << "tessaroo-server worker: " << e.what() << "; retrying\n";
            notices.reset();
            listener.reset();
            for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

}  // namespace tess::server
