#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Matches.h"
#include "protocol/Players.h"
#include "protocol/Tournaments.h"

namespace tess {

// Something went wrong on this screen: what to tell the player, and whether its Retry button is offered.
struct FaultNotice {
    std::string message;
    bool canRetry = false;
    std::optional<double> retryInSeconds;  // an automatic retry is due in this long
};

// First visit, or the token was lost: a display name for a new guest, or a name and password to sign in.
struct SignInModel {
    std::string suggestedName;  // the last name used on this machine, if any
    bool busy = false;          // a request is under way: the buttons wait
    std::optional<FaultNotice> fault;
};

struct RemoteLobbyModel {
    bool loading = false;  // the fields below are from the last answer (empty before the first)
    std::string playerName;
    int64_t balance = 0;
    std::string currency = "coins";
    int64_t rating = 0;
    std::vector<protocol::Tournament> tournaments;  // open ones
    std::vector<protocol::MatchSummary> history;    // newest first
    size_t unsent = 0;                              // matches in the outbox, still to reach the server
    std::optional<FaultNotice> fault;
};

// What joining costs, before it is paid.
struct JoiningModel {
    protocol::Tournament tournament;
    int64_t balance = 0;
    std::string currency = "coins";
    bool canAfford = true;
    bool busy = false;
    std::optional<FaultNotice> fault;
};

// Where a submitted match stands.
enum class SubmissionPhase {
    Sending,             // the first attempt is under way
    WaitingToSend,       // stored here; the server has not taken it yet (fault says why and when again)
    Verifying,           // the server has it and is replaying it
    WaitingForOpponent,  // verified; the opponent's match is not decided yet
    Outcome,             // result holds the outcome
};

struct RemoteResultsModel {
    int64_t match = 0;
    std::string tournamentName;
    std::string format;
    int64_t finalScore = 0;
    SubmissionPhase phase = SubmissionPhase::Sending;
    std::string headline;                              // the phase or the outcome in a few words
    std::optional<protocol::MatchResult> result;       // the server's last word on the match
    std::optional<protocol::Leaderboard> leaderboard;  // a leaderboard's rank and top, once decided
    std::optional<FaultNotice> fault;
};

struct LeaderboardModel {
    int64_t tournament = 0;
    bool loading = false;
    std::optional<protocol::Leaderboard> board;
    std::optional<FaultNotice> fault;
};

const char* PhaseName(SubmissionPhase phase);

}  // namespace tess
