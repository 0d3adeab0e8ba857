#pragma once

#include <deque>
#include <vector>

#include "platform/sdk/TournamentPlatform.h"

namespace tess {

// A platform whose answers are set by a test: the rules, whether a match runs, and the numbers it hands
// out (a queue of scripted values, clamped into the asked range; min when the queue is empty). Records
// every call so tests can check what the game reported.
class ScriptedTournamentPlatform : public TournamentPlatform {
public:
    struct RangeCall {
        int min, max, value;
    };

    void OpenTournamentLobby(std::unique_ptr<MatchDelegate> matchDelegate) override;
    bool MatchInProgress() const override { return inProgress; }
    Rules MatchRules() const override { return rules; }
    int FairRandomRange(int min, int max) override;
    void ReportRunningScore(int score) override { reportedScores.push_back(score); }
    void SubmitFinalScore(int score) override;
    std::string Kind() const override { return "scripted"; }
    bool RanksMatches() const override { return ranksMatches; }
    std::optional<int> BestRankedScore() override { return bestRankedScore; }

    // Starts a match through the delegate the game handed to OpenTournamentLobby.
    void BeginMatch(const MatchInfo& info);
    void Exit();

    bool inProgress = false;
    bool ranksMatches = false;
    std::optional<int> bestRankedScore;
    Rules rules;
    std::deque<int> numbers;
    std::vector<RangeCall> rangeCalls;
    std::vector<int> reportedScores;
    std::vector<int> submittedScores;
    int lobbyOpened = 0;
    std::unique_ptr<MatchDelegate> matchDelegate;
};

}  // namespace tess
