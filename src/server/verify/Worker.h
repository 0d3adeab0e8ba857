#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "server/store/Database.h"
#include "server/tournament/FairPlay.h"
#include "server/verify/Sandbox.h"

namespace tess::server {

struct WorkerSettings {
    std::string verifier;                    // the game's binary, run as `verifier --verify LOG`
    std::string id;                          // who holds a lease: host:pid unless given
    std::chrono::seconds lease{90};          // a job not finished by then is claimable again
    int maxAttempts = 3;                     // a job that failed this often is flagged for the operator
    size_t maxLogBytes = 16u << 20;
    SandboxLimits limits;
    std::string runAsUser = "nobody";
    std::chrono::seconds sweepEvery{5};      // deadlines, refunds and closes
    FairPlay::Limits fairPlay;
};

// A verification worker: claims a job (FOR UPDATE SKIP LOCKED, under a lease), replays its log with the
// game's own verifier in a sandbox, and records the verdict, the job's end and the settlement in one
// transaction. A worker that dies mid-job loses nothing: its lease runs out and another takes the job.
class Worker {
public:
    Worker(Database& db, WorkerSettings settings);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Claims and finishes one job; false when none was claimable.
    bool RunOne();
    // Until `stop`: jobs as they come (woken by the submission's notification, or every second).
    void Run(const std::atomic<bool>& stop);
    const WorkerSettings& Settings() const { return settings_; }

private:
    struct Claim {
        int64_t job = 0, match = 0;
        int attempts = 0;
        FairPlay::Facts facts;
        std::string gz;  // the stored log
    };
    // A verdict to record, or why the job goes back to the queue.
    struct Outcome {
        std::optional<FairPlay::Verdict> verdict;
        std::string giveBack;
    };
    // One job claimed under this worker's lease; *more: other jobs were waiting behind it.
    std::optional<Claim> ClaimNext(bool* more);
    bool RunPipelined(const std::atomic<bool>& stop);
    Outcome Verify(const Claim& claim);
    Outcome VerifyOrThrow(const Claim& claim);
    void Record(const Claim& claim, const Outcome& outcome);
    void RecordVerdict(const Claim& claim, const FairPlay::Verdict& verdict);
    void GiveBack(const Claim& claim, const std::string& error);

    Database& db_;
    WorkerSettings settings_;
    std::string verifierCopy_;  // a folder of ours holding the verifier (see the constructor)
    bool warnedNetwork_ = false;
};

}  // namespace tess::server
