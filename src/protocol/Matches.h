#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess::protocol {

// POST /v1/tournaments/{id}/join: the same key answers the same match and never charges twice.
struct JoinRequest {
    std::string clientKey;
};

// POST /v1/matches/{id}/start: the signed ticket with the seed and rules the match is played on.
struct Ticket {
    int64_t match = 0;
    std::string ticket;
    uint64_t seed = 0;
    nlohmann::json rules = nlohmann::json::object();
    int64_t issuedAt = 0;
    int64_t deadline = 0;
};

// POST /v1/matches/{id}/score
struct ScoreReport {
    int64_t score = 0;
};

// POST /v1/matches/{id}/submit; `log` is base64 of the gzip-compressed input log.
struct SubmitRequest {
    std::string ticket;
    int64_t score = 0;
    std::string log;
};

struct Flag {
    std::string code;
    std::string message;
};

// A head-to-head opponent: named once paired; the score only once the duel is settled.
struct Opponent {
    std::string name;
    std::optional<int64_t> score;
    std::string state;
};

// GET /v1/matches/{id}, and the answer to join, submit and abandon.
struct MatchResult {
    int64_t match = 0;
    int64_t tournament = 0;
    std::string tournamentName;
    std::string format;
    std::string state;   // the match's own: joined, playing, submitted, verified, flagged ...
    std::string status;  // where it stands for the player: verifying, waiting_for_opponent, won, lost ...
    std::optional<std::string> result;
    std::optional<int64_t> score;
    std::optional<int64_t> verifiedScore;
    std::optional<int64_t> payout;
    int64_t entryFee = 0;
    std::vector<Flag> flags;
    std::optional<int64_t> duel;
    std::optional<std::string> duelState;
    std::optional<Opponent> opponent;  // head-to-head only, and null until paired
};
// Joining answers the new match's result document (status "joined").
using JoinAnswer = MatchResult;

// The statuses after which nothing more happens to a match without an operator.
bool IsFinalStatus(const std::string& status);

void to_json(nlohmann::json& j, const JoinRequest& m);
void from_json(const nlohmann::json& j, JoinRequest& m);
void to_json(nlohmann::json& j, const Ticket& m);
void from_json(const nlohmann::json& j, Ticket& m);
void to_json(nlohmann::json& j, const ScoreReport& m);
void from_json(const nlohmann::json& j, ScoreReport& m);
void to_json(nlohmann::json& j, const SubmitRequest& m);
void from_json(const nlohmann::json& j, SubmitRequest& m);
void to_json(nlohmann::json& j, const Flag& m);
void from_json(const nlohmann::json& j, Flag& m);
void to_json(nlohmann::json& j, const Opponent& m);
void from_json(const nlohmann::json& j, Opponent& m);
void to_json(nlohmann::json& j, const MatchResult& m);
void from_json(const nlohmann::json& j, MatchResult& m);

}  // namespace tess::protocol
