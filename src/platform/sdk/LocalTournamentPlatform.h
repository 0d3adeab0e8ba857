#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Random.h"
#include "platform/sdk/LocalPlatformScreens.h"
#include "platform/sdk/MatchCheck.h"
#include "platform/sdk/MatchRecordStore.h"
#include "platform/sdk/TournamentPlatform.h"

namespace tess {

// A replay of a submitted match that runs on its own (in another process), so that the frame that submits
// never waits for it; the platform polls it once a frame.
class PendingReplay {
public:
    virtual ~PendingReplay() = default;  // one still running is stopped
    // True once the replay has ended; Score() then holds its answer.
    virtual bool Done() = 0;
    // Waits up to `seconds` for the end (the game is closing); true once it has ended.
    virtual bool Wait(double seconds) = 0;
    // The score the replay submitted; nothing when it failed or submitted none.
    virtual std::optional<int> Score() const = 0;
    // The seed and rules the replayed match played, held against the match's record; nothing when the
    // replay does not say.
    virtual std::optional<PlayedMatch> Played() const { return std::nullopt; }
    // A replay whose answer is already known.
    static std::unique_ptr<PendingReplay> Answered(std::optional<int> score,
                                                   std::optional<PlayedMatch> played = std::nullopt);
};

struct LocalTournamentOptions {
    // Folder of tournament.db; empty keeps the records in memory.
    std::filesystem::path dataFolder;
    // --seed: the n-th match started by this platform (0-based) is seeded with seed + n, so the first
    // match plays exactly the given seed and every later one, play-again included, is reproducible
    // from the same command line and the same choices. Without it every match gets a fresh seed from
    // the system's entropy source.
    std::optional<uint64_t> seed;
    // A replay: the seeds the recorded run's matches were begun with, used in order before `seed`.
    std::vector<uint64_t> recordedSeeds;
    // Told the seed of every match as it begins (the game writes it into its input logs).
    std::function<void(uint64_t seed)> onMatchSeed;
    // Told, as every match begins, its seed and the number the screens and the trace name it by (its
    // record id, which depends on the matches recorded before: a replay must be handed it).
    std::function<void(uint64_t seed, int64_t number)> onMatchBegin;
    // A replay: the numbers the recorded run's matches were named by, in order (0: the replay's own).
    std::vector<int64_t> recordedNumbers;
    // The input log of the run so far, taken when a final score is submitted and kept with the match.
    std::function<std::string()> matchLog;
    // Starts replaying such a log, to learn the final score it ends on; null when no replay can be started.
    // Without it no match is replayed (a browser page: it has no second process to replay in).
    std::function<std::unique_ptr<PendingReplay>(const std::string& log)> verifier;
    // How long closing the game waits for the replay under way; one not done by then is redone at the
    // next start.
    double closingWaitSeconds = 10;
    // --rules: read again whenever the lobby opens and on play again, so edits apply to the next match.
    std::optional<std::filesystem::path> rulesFile;
    int entryPoints = 10;
    int recentResults = 5;  // how many the lobby and results screens list
};

// The tournament platform built into the game: a lobby, practice matches seeded per match, fair random
// numbers from that seed, and a record of every match in SQLite with a plausibility check of the
// reported scores (a running score that goes down, or a final score that is not the last running one,
// flags the match; flagged matches are kept but never ranked). Each submitted match keeps its input log
// and is replayed once submitted, on the side (one replay at a time, polled each frame); a replay that
// scores differently flags it, and the results screen, if still up, shows the verdict when it comes. A
// submitted match whose replay never gave its verdict (the game ended first) is replayed at the next start.
// A match left without a final score (the game quit, or the process died) is recorded as abandoned, at the
// latest on the next start.
//
// Flow: OpenTournamentLobby shows the lobby; its EnterMatch starts a match (OnMatchWillBegin);
// SubmitFinalScore ends it and shows the results; PlayAgain starts the next one; Leave closes the
// screens and tells the game (OnSkillzWillExit).
class LocalTournamentPlatform final : public TournamentPlatform {
public:
    enum class ScreenState { None, Lobby, Results };

    explicit LocalTournamentPlatform(LocalTournamentOptions options);
    LocalTournamentPlatform(LocalTournamentOptions options, std::unique_ptr<MatchRecordStore> store);
    ~LocalTournamentPlatform() override;

    void OpenTournamentLobby(std::unique_ptr<MatchDelegate> matchDelegate) override;
    bool MatchInProgress() const override { return inProgress_; }
    // The rules of the current (or last) match; before any, those the next match would get.
    Rules MatchRules() const override { return rules_; }
    // From the match's own generator; outside a match the call is logged and answers min.
    int FairRandomRange(int min, int max) override;
    void ReportRunningScore(int score) override;
    void SubmitFinalScore(int score) override;
    bool SubmissionStored() const override { return submissionStored_; }
    std::string Kind() const override { return "local"; }
    bool RanksMatches() const override { return true; }
    std::optional<int> BestRankedScore() override { return BestScore(); }
    // Collects the verdict of the replay under way and starts the next one.
    void Update() override;
    // Stops every replay now (the game was told to stop); their matches are replayed at the next start.
    void StopVerifications();
    // Submitted matches whose replay has not given its verdict yet.
    size_t VerificationsPending() const { return verifications_.size(); }
    // The screens that draw the lobby and results; shown at once if one is up already.
    void SetScreens(std::unique_ptr<LocalPlatformScreens> screens);

    // Screen buttons. Each is ignored (with a warning) on a screen that does not have it.
    void EnterMatch();  // lobby
    void PlayAgain();   // results
    void Leave();       // lobby or results

    ScreenState CurrentScreen() const { return screen_; }
    // "none", "lobby" or "results".
    std::string_view Screen() const;
    std::vector<MatchResult> RecentResults(int count);
    std::optional<int> BestScore();
    const std::optional<ResultsModel>& LastResults() const { return lastResults_; }

    int MatchesStarted() const { return matchesStarted_; }
    // The number every screen gives the current (or last) match: its record id.
    int64_t MatchNumber() const { return store_->CurrentId(matchId_); }
    // Seed and record id of the current (or last) match.
    std::optional<uint64_t> MatchSeed() const { return seed_; }
    int64_t MatchId() const { return store_->CurrentId(matchId_); }
    MatchRecordStore& Records() { return *store_; }

private:
    void BeginMatch(const char* button, bool reloadRules);
    uint64_t NextSeed();
    Rules LoadRules() const;
    LobbyModel MakeLobby();
    void Flag(const std::string& reason);
    std::vector<MatchResult> History(int count);
    void ShowVerdict();
    void RefuseMatch(const std::string& why);
    void AbandonCurrent(const std::string& reason);
    void ShowCurrentScreen();
    // Reports the submissions whose final scores have reached the file since they were submitted.
    void ReportStoredSubmissions();
    ResultsModel MakeResults(int score);
    // One submitted match to replay: its log is read from the records when it was not kept.
    struct Verification {
        int64_t match = 0;
        int score = 0;
        std::optional<std::string> log;
        std::unique_ptr<PendingReplay> replay;
    };
    // Starts the first waiting replay if none runs; verdicts that need no replay are given at once.
    void StartVerification();
    void Conclude(const Verification& verification, std::optional<int> replayed);
    void FlagMatch(int64_t match, const std::string& reason);

    LocalTournamentOptions options_;
    std::unique_ptr<MatchRecordStore> store_;
    std::unique_ptr<LocalPlatformScreens> screens_;
    std::unique_ptr<MatchDelegate> delegate_;
    // A delegate replaced while one of its callbacks runs lives until that callback returns.
    std::vector<std::unique_ptr<MatchDelegate>> retired_;
    int delegateCalls_ = 0;

    Rules rules_;
    Random random_;
    ScreenState screen_ = ScreenState::None;
    bool inProgress_ = false;
    int matchesStarted_ = 0;
    std::optional<uint64_t> seed_;
    int64_t matchId_ = 0;
    int runningCount_ = 0;
    std::optional<int> lastRunning_;
    bool flagged_ = false;
    std::string flagReason_;
    std::string matchName_;
    std::string notice_;  // why the last match could not start, shown in the lobby until one does
    int64_t recordedNumber_ = 0;  // a replay's match named as recorded; 0: by its record
    std::optional<ResultsModel> lastResults_;
    // The run's log as stored with the last submitted match (without its end): its size and digest, and
    // that match.
    size_t storedLogSize_ = 0;
    uint64_t storedLogDigest_ = 0;
    int64_t storedLogMatch_ = 0;
    bool submissionStored_ = true;
    // Submitted final scores kept in memory until the record file can be written, oldest first.
    std::vector<int> pendingScores_;
    // Replays to run, oldest first; the first one may be running.
    std::deque<Verification> verifications_;
};

}  // namespace tess
