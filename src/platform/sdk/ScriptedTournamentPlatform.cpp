/*
 * The test drives the platform's side through BeginMatch and Exit, which call the stored delegate,
 * while the game's calls land in public lists.
 */
#include "platform/sdk/ScriptedTournamentPlatform.h"

#include <algorithm>

namespace tess {

void ScriptedTournamentPlatform::OpenTournamentLobby(std::unique_ptr<MatchDelegate> d) {
    ++lobbyOpened;
    matchDelegate = std::move(d);
}

int ScriptedTournamentPlatform::FairRandomRange(int min, int max) {
    int value = min;
    if (!numbers.empty()) {
        value = numbers.front();
        numbers.pop_front();
        // For the range 0 to 5 a scripted 9 becomes 4. An empty range skips the clamp, whose
        // bounds would be reversed.
        if (max > min) value = std::clamp(value, min, max - 1);
    }
    rangeCalls.push_back({min, max, value});
    return value;
}

void ScriptedTournamentPlatform::SubmitFinalScore(int score) {
    submittedScores.push_back(score);
    inProgress = false;
}

void ScriptedTournamentPlatform::BeginMatch(const MatchInfo& info) {
    // Set first, so the delegate already sees a match in progress.
    inProgress = true;
    if (matchDelegate) matchDelegate->OnMatchWillBegin(info);
}

void ScriptedTournamentPlatform::Exit() {
    inProgress = false;
    if (matchDelegate) matchDelegate->OnSkillzWillExit();
}

}  // namespace tess
