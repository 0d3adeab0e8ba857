/*
 * Builds the request paths as plain strings. The paths that carry an id extend Tournament or
 * Match, so a change to either one reaches every path below it. Ids go in as decimal numbers and
 * are not checked here.
 */
#pragma once

#include <cstdint>
#include <string>

namespace tess::protocol {

// The API's paths under /v1, built in one place so the game and the server cannot name them differently.
class Paths {
public:
    static std::string Players() { return "/v1/players"; }
    static std::string Sessions() { return "/v1/sessions"; }
    static std::string CurrentSession() { return "/v1/sessions/current"; }
    static std::string Me() { return "/v1/me"; }
    static std::string MyPassword() { return "/v1/me/password"; }
    static std::string Health() { return "/v1/health"; }
    static std::string Tournaments() { return "/v1/tournaments"; }
    static std::string Tournament(int64_t id) { return Tournaments() + "/" + std::to_string(id); }
    // The limit travels as a query after the path: tournament 7 with limit 10 gives
    // /v1/tournaments/7/leaderboard?limit=10. It is written as given, with no range applied here.
    static std::string Leaderboard(int64_t tournament, int limit) {
        return Tournament(tournament) + "/leaderboard?limit=" + std::to_string(limit);
    }
    static std::string Join(int64_t tournament) { return Tournament(tournament) + "/join"; }
    static std::string Match(int64_t match) { return "/v1/matches/" + std::to_string(match); }
    static std::string Start(int64_t match) { return Match(match) + "/start"; }
    static std::string Score(int64_t match) { return Match(match) + "/score"; }
    static std::string Submit(int64_t match) { return Match(match) + "/submit"; }
    static std::string Abandon(int64_t match) { return Match(match) + "/abandon"; }
};

}  // namespace tess::protocol
