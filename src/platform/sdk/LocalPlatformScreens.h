#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/MatchRecordStore.h"
#include "platform/sdk/TournamentPlatform.h"

namespace tess {

// What the lobby shows: the rules the next match will be played with, the latest results and the best.
struct LobbyModel {
    TournamentPlatform::Rules rules;
    std::vector<MatchResult> recentResults;  // newest first
    std::optional<int> bestScore;            // best unflagged final score
    std::string notice;                      // why no match could start just now; empty otherwise
};

// What the results screen shows after a submitted match.
struct ResultsModel {
    std::string matchName;
    int finalScore = 0;
    // 1-based place of this score among the recorded unflagged matches (ties share the better place);
    // for a flagged match, the place it would have taken.
    int rank = 1;
    int rankedMatches = 0;  // unflagged finished matches, this one included when it is not flagged
    bool flagged = false;
    std::string flagReason;
    TournamentPlatform::Rules rules;
    std::vector<MatchResult> recentResults;
    std::optional<int> bestScore;
};

// The local platform's screens. They are drawn by the game's UI; the platform only says which one is up
// and with what. Their buttons call back LocalTournamentPlatform::EnterMatch (lobby), PlayAgain
// (results) and Leave (both).
class LocalPlatformScreens {
public:
    virtual ~LocalPlatformScreens() = default;
    virtual void ShowLobby(const LobbyModel& model) = 0;
    // The lobby shown changes (a replay's verdict came in): its best and its history change in place.
    virtual void UpdateLobby(const LobbyModel& model) = 0;
    virtual void ShowResults(const ResultsModel& model) = 0;
    // The results shown change (a replay's verdict came in): the labels change in place, the buttons stay
    // as they are, so a press already under way still lands.
    virtual void UpdateResults(const ResultsModel& model) = 0;
    virtual void Hide() = 0;
};

}  // namespace tess
