#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess::protocol {

// One tournament as GET /v1/tournaments lists it.
struct Tournament {
    int64_t id = 0;
    std::string name;
    std::string format;  // "head_to_head", "leaderboard" or "practice"
    int64_t entryFee = 0;
    int64_t prize = 0;
    std::vector<int64_t> prizeTable;  // basis points by rank
    int64_t houseShareBp = 0;
    nlohmann::json rules = nlohmann::json::object();  // the rules keys that differ from the game's defaults
    std::string seedPolicy;
    int maxAttempts = 0;
    std::string state;
    std::optional<int64_t> closesAt;
    std::optional<int64_t> secondsLeft;
    int64_t players = 0;
};

struct TournamentList {
    std::string currency;
    std::vector<Tournament> tournaments;
};

struct LeaderboardRow {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
    std::optional<int64_t> player;  // the top rows name the player; "me" does not
};

// GET /v1/tournaments/{id}/leaderboard
struct Leaderboard {
    Tournament tournament;
    std::vector<LeaderboardRow> top;
    std::optional<LeaderboardRow> me;
    int64_t rankedPlayers = 0;
};

void to_json(nlohmann::json& j, const Tournament& m);
void from_json(const nlohmann::json& j, Tournament& m);
void to_json(nlohmann::json& j, const TournamentList& m);
void from_json(const nlohmann::json& j, TournamentList& m);
void to_json(nlohmann::json& j, const LeaderboardRow& m);
void from_json(const nlohmann::json& j, LeaderboardRow& m);
void to_json(nlohmann::json& j, const Leaderboard& m);
void from_json(const nlohmann::json& j, Leaderboard& m);

}  // namespace tess::protocol
