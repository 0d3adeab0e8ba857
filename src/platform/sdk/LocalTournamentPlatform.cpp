#include "platform/sdk/LocalTournamentPlatform.h"

#include <random>

#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/sdk/Clock.h"
#include "platform/sdk/RulesFile.h"

namespace tess {

namespace {

std::unique_ptr<MatchRecordStore> OpenStore(const std::filesystem::path& folder) {
    if (folder.empty()) return MatchRecordStore::OpenInMemory();
    return MatchRecordStore::Open(folder / MatchRecordStore::FileName);
}

class AnsweredReplay final : public PendingReplay {
public:
    AnsweredReplay(std::optional<int> score, std::optional<PlayedMatch> played)
        : score_(score), played_(std::move(played)) {}
    bool Done() override { return true; }
    bool Wait(double) override { return true; }
    std::optional<int> Score() const override { return score_; }
    std::optional<PlayedMatch> Played() const override { return played_; }

private:
    std::optional<int> score_;
    std::optional<PlayedMatch> played_;
};

// FNV-1a: tells whether the next log of the run goes on from the one stored, without keeping a copy.
uint64_t Digest(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::unique_ptr<PendingReplay> PendingReplay::Answered(std::optional<int> score,
                                                       std::optional<PlayedMatch> played) {
    return std::make_unique<AnsweredReplay>(score, std::move(played));
}

LocalTournamentPlatform::LocalTournamentPlatform(LocalTournamentOptions options)
    : LocalTournamentPlatform(options, OpenStore(options.dataFolder)) {}

LocalTournamentPlatform::LocalTournamentPlatform(LocalTournamentOptions options,
                                                 std::unique_ptr<MatchRecordStore> store)
    : options_(std::move(options)), store_(store ? std::move(store) : MatchRecordStore::OpenInMemory()) {
    rules_ = LoadRules();
    // Matches of an earlier run that never got their final score: that run ended mid-match.
    if (int n = store_->Abandon(0, "the game ended mid-match", Clock::IsoUtc(Clock::Now())); n > 0)
        Log::Warning(std::to_string(n) + " local match(es) of an earlier run ended without a final score; " +
                     "recorded as abandoned");
    // Submitted matches whose replay an earlier run did not see to the end are replayed now, on the side.
    if (options_.verifier)
        for (const auto& [match, score] : store_->AwaitingReplay()) verifications_.push_back({match, score, {}, {}});
    if (!verifications_.empty())
        Log::Info(std::to_string(verifications_.size()) + " submitted local match(es) of an earlier run " +
                  "await their replay; replaying them");
}

LocalTournamentPlatform::~LocalTournamentPlatform() {
    // The screens' scene may be gone already; nothing is shown from here on.
    screens_.reset();
    if (inProgress_) AbandonCurrent("the player quit mid-match");
    // The replay under way may finish (the window is gone by now); the rest wait for the next start.
    if (!verifications_.empty() && verifications_.front().replay) {
        Verification& running = verifications_.front();
        if (running.replay->Wait(options_.closingWaitSeconds)) Conclude(running, running.replay->Score());
        else Log::Warning("The replay of local match #" + std::to_string(running.match) +
                          " did not finish before closing; it is replayed at the next start");
    }
    verifications_.clear();
    if (!pendingScores_.empty() && store_->SaveBeforeClosing()) ReportStoredSubmissions();
    if (pendingScores_.empty()) return;
    // Kept beside the records, the next start stores them.
    const bool kept = store_->KeepForNextStart();
    for (int score : pendingScores_)
        if (kept)
            Log::Warning("Final score " + std::to_string(score) +
                         " could not be stored before closing; it is kept and stored at the next start");
        else
            Log::Error("Final score " + std::to_string(score) + " could not be stored before closing");
}

void LocalTournamentPlatform::ReportStoredSubmissions() {
    if (pendingScores_.empty() || store_->InMemory()) return;
    // Every write goes to the file again, so everything kept in memory meanwhile is in it, durably.
    for (int score : pendingScores_) {
        Log::Info("Final score " + std::to_string(score) + " is stored now");
        // Told apart from the game's own "submit": it can come in the middle of a later match.
        Trace::Emit("submitStored", {{"score", score}, {"platform", Kind()}});
    }
    pendingScores_.clear();
}

void LocalTournamentPlatform::Update() {
    if (verifications_.empty()) return;
    StartVerification();
    if (verifications_.empty()) return;
    Verification& running = verifications_.front();
    if (!running.replay || !running.replay->Done()) return;
    Verification done = std::move(running);
    verifications_.pop_front();
    Conclude(done, done.replay->Score());
    StartVerification();
}

void LocalTournamentPlatform::StopVerifications() {
    if (!verifications_.empty())
        Log::Warning(std::to_string(verifications_.size()) +
                     " local match replay(s) stopped; they are replayed at the next start");
    verifications_.clear();  // a running replay is stopped as it goes
}

void LocalTournamentPlatform::StartVerification() {
    while (!verifications_.empty() && !verifications_.front().replay) {
        Verification& next = verifications_.front();
        if (!next.log) next.log = store_->InputLog(store_->CurrentId(next.match));
        if (!next.log) {  // the records cannot give it back whole: nothing can replay it
            Verification failed = std::move(next);
            verifications_.pop_front();
            Conclude(failed, std::nullopt);
            continue;
        }
        next.replay = options_.verifier(*next.log);
        next.log.reset();  // the replay has its own copy
        if (next.replay) return;
        // No process could be started (this machine's trouble, not the match's): no verdict, and the
        // match waits for its replay until the next start.
        Log::Warning("The replay of local match #" + std::to_string(next.match) +
                     " could not be started; it is replayed at the next start");
        verifications_.pop_front();
    }
}

void LocalTournamentPlatform::Conclude(const Verification& verification, std::optional<int> replayed) {
    const int64_t match = store_->CurrentId(verification.match);
    if (replayed) {
        store_->SetReplayedScore(match, *replayed);
        if (*replayed != verification.score)
            FlagMatch(match, "replayed score " + std::to_string(*replayed) + " differs from the submitted " +
                                 std::to_string(verification.score));
    } else {
        FlagMatch(match, "the match's input log does not replay");
    }
    // What the record says is held against the log it keeps and the tournament it is ranked in: an edited
    // record, another match's log or a log stored twice is never ranked.
    if (std::optional<MatchRecord> record = store_->Load(match, false)) {
        std::vector<std::string> flags;
        if (verification.replay)
            if (std::optional<PlayedMatch> played = verification.replay->Played())
                flags = MatchCheck::AgainstLog(*record, *played);
        if (auto rules = MatchCheck::AgainstTournament(record->rulesJson, rules_)) flags.push_back(*rules);
        if (auto twice = MatchCheck::LogStoredTwice(*store_, match, record->seed)) flags.push_back(*twice);
        for (const std::string& flag : flags) FlagMatch(match, flag);
    }
    ShowVerdict();
}

void LocalTournamentPlatform::ShowVerdict() {
    // The screen up shows the match's new state (and a best it no longer holds) in place.
    if (!screens_) return;
    if (screen_ == ScreenState::Lobby) screens_->UpdateLobby(MakeLobby());
    if (screen_ == ScreenState::Results && lastResults_) {
        lastResults_ = MakeResults(lastResults_->finalScore);
        screens_->UpdateResults(*lastResults_);
    }
}

void LocalTournamentPlatform::FlagMatch(int64_t match, const std::string& reason) {
    const bool current = match == store_->CurrentId(matchId_);
    if (!current || inProgress_) {
        Log::Warning("Local match #" + std::to_string(match) + " flagged: " + reason);
        store_->Flag(match, reason);
        return;
    }
    // The match whose results were (or still are) shown: they show the verdict too (ShowVerdict puts
    // them on the screen).
    const bool first = !flagged_;
    Flag(reason);
    if (!first || !lastResults_) return;
    lastResults_ = MakeResults(lastResults_->finalScore);
}

void LocalTournamentPlatform::AbandonCurrent(const std::string& reason) {
    Log::Warning("Local match #" + std::to_string(matchId_) + " abandoned: " + reason);
    store_->Abandon(matchId_, reason, Clock::IsoUtc(Clock::Now()));
    inProgress_ = false;
}

TournamentPlatform::Rules LocalTournamentPlatform::LoadRules() const {
    return options_.rulesFile ? RulesFile::Load(*options_.rulesFile) : RulesFile::Defaults();
}

void LocalTournamentPlatform::OpenTournamentLobby(std::unique_ptr<MatchDelegate> matchDelegate) {
    // Its record is kept, flagged as abandoned and never ranked.
    if (inProgress_) AbandonCurrent("the lobby was opened mid-match");
    if (delegateCalls_ > 0) retired_.push_back(std::move(delegate_));
    delegate_ = std::move(matchDelegate);
    // The lobby shows the rules the match from it will be played with.
    rules_ = LoadRules();
    screen_ = ScreenState::Lobby;
    ShowCurrentScreen();
}

void LocalTournamentPlatform::SetScreens(std::unique_ptr<LocalPlatformScreens> screens) {
    screens_ = std::move(screens);
    ShowCurrentScreen();
}

void LocalTournamentPlatform::ShowCurrentScreen() {
    if (!screens_) return;
    switch (screen_) {
        case ScreenState::None:
            screens_->Hide();
            break;
        case ScreenState::Lobby:
            screens_->ShowLobby(MakeLobby());
            break;
        case ScreenState::Results:
            if (lastResults_) screens_->ShowResults(*lastResults_);
            break;
    }
}

LobbyModel LocalTournamentPlatform::MakeLobby() {
    LobbyModel model;
    model.rules = rules_;
    model.recentResults = History(options_.recentResults);
    model.bestScore = BestScore();
    model.notice = notice_;
    return model;
}

void LocalTournamentPlatform::EnterMatch() {
    if (screen_ != ScreenState::Lobby) {
        Log::Warning("EnterMatch ignored: the lobby is not shown");
        return;
    }
    BeginMatch("EnterMatch", false);
}

void LocalTournamentPlatform::RefuseMatch(const std::string& why) {
    notice_ = "Matches cannot be recorded now (" + why + "); free some space or check the data folder";
    Log::Error("No local match started: " + notice_);
    screen_ = ScreenState::Lobby;
    ShowCurrentScreen();
}

void LocalTournamentPlatform::PlayAgain() {
    if (screen_ != ScreenState::Results) {
        Log::Warning("PlayAgain ignored: the results are not shown");
        return;
    }
    BeginMatch("PlayAgain", true);
}

void LocalTournamentPlatform::Leave() {
    if (screen_ == ScreenState::None) {
        Log::Warning("Leave ignored: no tournament screen is shown");
        return;
    }
    screen_ = ScreenState::None;
    ShowCurrentScreen();
    // The platform is done with this delegate; the game may open the lobby again from the callback.
    std::unique_ptr<MatchDelegate> leaving = std::move(delegate_);
    if (leaving) {
        ++delegateCalls_;
        leaving->OnSkillzWillExit();
        --delegateCalls_;
    }
    if (delegateCalls_ == 0) retired_.clear();
}

uint64_t LocalTournamentPlatform::NextSeed() {
    const auto n = static_cast<size_t>(matchesStarted_);
    if (n < options_.recordedSeeds.size()) return options_.recordedSeeds[n];
    if (options_.seed) return *options_.seed + static_cast<uint64_t>(matchesStarted_);
    // The system's entropy source (getrandom on Linux): nothing a player can time or guess.
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) | device();
}

void LocalTournamentPlatform::BeginMatch(const char* button, bool reloadRules) {
    if (!delegate_) {
        Log::Error(std::string(button) + " ignored: the game gave the lobby no match delegate");
        return;
    }
    if (reloadRules) rules_ = LoadRules();
    // A tournament match is never played into nothing: while its record cannot be written the lobby
    // stays up and says why.
    if (std::optional<std::string> why = store_->WhyNothingCanBeRecorded()) {
        RefuseMatch(*why);
        return;
    }
    const uint64_t seed = NextSeed();
    ++matchesStarted_;
    seed_ = seed;
    random_.Seed(seed);
    if (options_.onMatchSeed) options_.onMatchSeed(seed);
    matchId_ = store_->BeginMatch(seed, RulesFile::ToJson(rules_), Clock::IsoUtc(Clock::Now()));
    // The file refused the match's own record (kept in memory, it is ended at once).
    if (std::optional<std::string> why = matchId_ == 0 ? std::optional<std::string>("its record failed")
                                                       : store_->WhyNothingCanBeRecorded()) {
        if (matchId_ != 0)
            store_->Abandon(matchId_, "its record could not be written", Clock::IsoUtc(Clock::Now()));
        RefuseMatch(*why);
        return;
    }
    notice_.clear();
    ReportStoredSubmissions();
    runningCount_ = 0;
    lastRunning_.reset();
    flagged_ = false;
    flagReason_.clear();
    // The record id, as the lobby's history lists it (a match that could not be recorded has none).
    const auto n = static_cast<size_t>(matchesStarted_ - 1);
    recordedNumber_ = n < options_.recordedNumbers.size() ? options_.recordedNumbers[n] : 0;
    const int64_t number = recordedNumber_ != 0 ? recordedNumber_
                           : matchId_ != 0      ? matchId_
                                                : matchesStarted_;
    matchName_ = "Local Tournament #" + std::to_string(number);
    if (options_.onMatchBegin) options_.onMatchBegin(seed, number);
    inProgress_ = true;
    screen_ = ScreenState::None;
    ShowCurrentScreen();
    Log::Info("Local match #" + std::to_string(matchId_) + " (" + matchName_ + ") begins with seed " +
              std::to_string(seed));

    MatchInfo info;
    info.name = matchName_;
    info.isCash = false;
    info.entryPoints = options_.entryPoints;
    ++delegateCalls_;
    delegate_->OnMatchWillBegin(info);
    --delegateCalls_;
    if (delegateCalls_ == 0) retired_.clear();
}

int LocalTournamentPlatform::FairRandomRange(int min, int max) {
    if (!inProgress_) {
        Log::Error("FairRandomRange(" + std::to_string(min) + ", " + std::to_string(max) +
                   ") asked outside a match; answering " + std::to_string(min));
        return min;
    }
    return random_.Range(min, max);
}

void LocalTournamentPlatform::Flag(const std::string& reason) {
    if (flagged_) return;  // the first fault is the one worth reading
    flagged_ = true;
    flagReason_ = reason;
    Log::Warning("Local match #" + std::to_string(matchId_) + " flagged: " + reason);
    store_->Flag(matchId_, reason);
}

void LocalTournamentPlatform::ReportRunningScore(int score) {
    if (!inProgress_) {
        Log::Warning("Running score " + std::to_string(score) + " reported outside a match; ignored");
        return;
    }
    if (lastRunning_ && score < *lastRunning_)
        Flag("running score went down from " + std::to_string(*lastRunning_) + " to " +
             std::to_string(score));
    store_->AddRunningScore(matchId_, ++runningCount_, score);
    ReportStoredSubmissions();
    lastRunning_ = score;
}

void LocalTournamentPlatform::SubmitFinalScore(int score) {
    if (!inProgress_) {
        Log::Warning("Final score " + std::to_string(score) + " submitted outside a match; ignored");
        return;
    }
    // A match without a single report has scored nothing.
    const int last = lastRunning_.value_or(0);
    if (score != last)
        Flag("final score " + std::to_string(score) + " differs from the last running score " +
             std::to_string(last));
    std::optional<std::string> log;
    if (options_.matchLog) {
        log = options_.matchLog();
        if (log->empty()) log.reset();
    }
    // A later match of the run keeps only what its log adds to the one stored before it, as long as that
    // one's log is in the records (its write may have failed): otherwise it keeps its whole log. The log
    // is looked at in place, never copied: a long match's log is large.
    std::optional<std::string_view> stored;
    int64_t base = 0;
    std::string_view body;
    if (log) {
        stored = *log;
        const size_t end = log->rfind('\n', log->size() >= 2 ? log->size() - 2 : 0);
        body = std::string_view(*log).substr(0, end == std::string::npos ? 0 : end + 1);
        if (storedLogMatch_ != 0 && body.size() >= storedLogSize_ &&
            Digest(body.substr(0, storedLogSize_)) == storedLogDigest_ &&
            store_->HasInputLog(store_->CurrentId(storedLogMatch_))) {
            stored = std::string_view(*log).substr(storedLogSize_);
            base = storedLogMatch_;
        }
    }
    submissionStored_ = store_->FinishMatch(matchId_, score, Clock::IsoUtc(Clock::Now()), stored, base);
    if (log && matchId_ != 0 && store_->HasInputLog(store_->CurrentId(matchId_))) {
        storedLogSize_ = body.size();
        storedLogDigest_ = Digest(body);
        storedLogMatch_ = matchId_;
    } else if (log) {
        storedLogSize_ = 0;
        storedLogDigest_ = 0;
        storedLogMatch_ = 0;
    }
    // Earlier scores that waited reach the file with this one (or already did on its way).
    ReportStoredSubmissions();
    if (!submissionStored_ && matchId_ == 0) {
        Log::Error("Final score " + std::to_string(score) + " has no match record to be stored in");
    } else if (!submissionStored_ && !store_->InMemory()) {
        // Refused by the file without a copy in memory to keep it: it is not stored, and never said to be.
        Log::Error("Final score " + std::to_string(score) + " of local match #" + std::to_string(matchId_) +
                   " could not be stored");
    } else if (!submissionStored_) {
        Log::Warning("Final score " + std::to_string(score) + " of local match #" + std::to_string(matchId_) +
                     " is pending: it is kept until the match records can be written");
        pendingScores_.push_back(score);
    }
    inProgress_ = false;
    // The replay runs on the side; its verdict comes on a later frame (the score is stored already, so a
    // game that ends first loses nothing: the match is replayed at the next start).
    if (options_.verifier && log) {
        verifications_.push_back({matchId_, score, std::move(log), {}});
        StartVerification();
    }

    lastResults_ = MakeResults(score);
    screen_ = ScreenState::Results;
    ShowCurrentScreen();
}

ResultsModel LocalTournamentPlatform::MakeResults(int score) {
    ResultsModel results;
    // A match recorded while the records waited in memory may have taken another number in the file.
    results.matchName = matchId_ != 0 && recordedNumber_ == 0
                            ? "Local Tournament #" + std::to_string(store_->CurrentId(matchId_))
                            : matchName_;
    results.finalScore = score;
    // Ranked in the tournament of the rules played: a match of other (easier) rules is not its match.
    const std::string rules = RulesFile::ToJson(rules_);
    results.rank = 1 + store_->CountRankedAbove(score, &rules);
    results.rankedMatches = store_->CountRanked(&rules);
    results.flagged = flagged_;
    results.flagReason = flagReason_;
    results.rules = rules_;
    results.recentResults = History(options_.recentResults);
    results.bestScore = store_->BestScore(&rules);
    return results;
}

std::string_view LocalTournamentPlatform::Screen() const {
    switch (screen_) {
        case ScreenState::None:
            return "none";
        case ScreenState::Lobby:
            return "lobby";
        case ScreenState::Results:
            return "results";
    }
    return "none";
}

std::vector<MatchResult> LocalTournamentPlatform::RecentResults(int count) {
    return History(count);
}

std::vector<MatchResult> LocalTournamentPlatform::History(int count) {
    std::vector<MatchResult> results = store_->RecentResults(count);
    // Without a replay (a browser page) no verdict ever comes: a submitted match is ranked as submitted.
    if (!options_.verifier)
        for (MatchResult& r : results)
            if (r.state == MatchResult::State::AwaitingVerdict) r.state = MatchResult::State::Ranked;
    return results;
}

std::optional<int> LocalTournamentPlatform::BestScore() {
    const std::string rules = RulesFile::ToJson(rules_);
    return store_->BestScore(&rules);
}

}  // namespace tess
