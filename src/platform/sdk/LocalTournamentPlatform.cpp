#include "platform/sdk/LocalTournamentPlatform.h"

#include <random>

#include "platform/core/Log.h"
#include "platform/sdk/Clock.h"
#include "platform/sdk/RulesFile.h"

namespace tess {

namespace {

std::unique_ptr<MatchRecordStore> OpenStore(const std::filesystem::path& folder) {
    if (folder.empty()) return MatchRecordStore::OpenInMemory();
    return MatchRecordStore::Open(folder / MatchRecordStore::FileName);
}


}  // namespace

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
}

LocalTournamentPlatform::~LocalTournamentPlatform() {
    if (inProgress_) AbandonCurrent("the player quit mid-match");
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
    model.recentResults = store_->RecentResults(options_.recentResults);
    model.bestScore = store_->BestScore();
    return model;
}

void LocalTournamentPlatform::EnterMatch() {
    if (screen_ != ScreenState::Lobby) {
        Log::Warning("EnterMatch ignored: the lobby is not shown");
        return;
    }
    BeginMatch("EnterMatch", false);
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
    const uint64_t seed = NextSeed();
    ++matchesStarted_;
    seed_ = seed;
    random_.Seed(seed);
    if (options_.onMatchSeed) options_.onMatchSeed(seed);
    matchId_ = store_->BeginMatch(seed, RulesFile::ToJson(rules_), Clock::IsoUtc(Clock::Now()));
    runningCount_ = 0;
    lastRunning_.reset();
    flagged_ = false;
    flagReason_.clear();
    // The record id, as the lobby's history lists it (a match that could not be recorded has none).
    matchName_ = "Local Tournament #" + std::to_string(matchId_ != 0 ? matchId_ : matchesStarted_);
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
    // A later match of the run keeps only what its log adds to the one stored before it.
    std::optional<std::string> stored = log;
    int64_t base = 0;
    if (log) {
        const size_t end = log->rfind('\n', log->size() >= 2 ? log->size() - 2 : 0);
        const std::string body = end == std::string::npos ? std::string() : log->substr(0, end + 1);
        if (storedLogMatch_ != 0 && body.size() >= storedLog_.size() && body.starts_with(storedLog_)) {
            stored = log->substr(storedLog_.size());
            base = storedLogMatch_;
        }
        storedLog_ = body;
        storedLogMatch_ = matchId_;
    }
    store_->FinishMatch(matchId_, score, Clock::IsoUtc(Clock::Now()), stored, base);
    inProgress_ = false;
    if (options_.verifier && log) {
        if (std::optional<int> replayed = options_.verifier(*log)) {
            store_->SetReplayedScore(matchId_, *replayed);
            if (*replayed != score)
                Flag("replayed score " + std::to_string(*replayed) + " differs from the submitted " +
                     std::to_string(score));
        } else {
            Flag("the match's input log does not replay");
        }
    }

    ResultsModel results;
    results.matchName = matchName_;
    results.finalScore = score;
    results.rank = 1 + store_->CountRankedAbove(score);
    results.rankedMatches = store_->CountRanked();
    results.flagged = flagged_;
    results.flagReason = flagReason_;
    results.rules = rules_;
    results.recentResults = store_->RecentResults(options_.recentResults);
    results.bestScore = store_->BestScore();
    lastResults_ = std::move(results);
    screen_ = ScreenState::Results;
    ShowCurrentScreen();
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
    return store_->RecentResults(count);
}

std::optional<int> LocalTournamentPlatform::BestScore() {
    return store_->BestScore();
}

}  // namespace tess
