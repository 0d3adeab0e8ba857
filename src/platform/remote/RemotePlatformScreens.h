#pragma once

#include "platform/remote/RemoteScreenModels.h"

namespace tess {

// The remote platform's screens, drawn by the game's UI; the platform only says which one is up and with
// what. A Show for the screen already up changes its labels in place (the buttons stay, so a press under
// way still lands). The buttons call back RemoteTournamentPlatform: CreateGuest and SignIn (sign-in);
// SelectTournament, OpenLeaderboard, Refresh (lobby); ConfirmJoin (joining); PlayAgain (results); Retry
// where a fault offers it; Back and Leave everywhere.
class RemotePlatformScreens {
public:
    virtual ~RemotePlatformScreens() = default;
    virtual void ShowSignIn(const SignInModel& model) = 0;
    virtual void ShowLobby(const RemoteLobbyModel& model) = 0;
    virtual void ShowJoining(const JoiningModel& model) = 0;
    virtual void ShowResults(const RemoteResultsModel& model) = 0;
    virtual void ShowLeaderboard(const LeaderboardModel& model) = 0;
    virtual void Hide() = 0;
};

}  // namespace tess
