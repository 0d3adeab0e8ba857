#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess::protocol {

// POST /v1/players: a guest player with this display name.
struct GuestRequest {
    std::string name;
};

// POST /v1/sessions: sign in as a player who set a password.
struct SignInRequest {
    std::string name;
    std::string password;
};

// The answer to both: the token is given this once.
struct SessionAnswer {
    int64_t player = 0;
    std::string name;
    std::string token;
};

// One line of a player's history.
struct MatchSummary {
    int64_t match = 0;
    int64_t tournament = 0;
    std::string tournamentName;
    std::string format;
    std::string state;
    std::optional<std::string> result;
    std::optional<int64_t> score;
    std::optional<int64_t> verifiedScore;
    std::optional<int64_t> payout;
    int64_t entryFee = 0;
    std::string joinedAt;
    std::optional<std::string> submittedAt;
};

// GET /v1/me
struct MeAnswer {
    int64_t id = 0;
    std::string name;
    int64_t balance = 0;
    std::string currency;
    int64_t rating = 0;
    int ratedMatches = 0;
    bool hasPassword = false;
    std::vector<MatchSummary> history;  // newest first
};

void to_json(nlohmann::json& j, const GuestRequest& m);
void from_json(const nlohmann::json& j, GuestRequest& m);
void to_json(nlohmann::json& j, const SignInRequest& m);
void from_json(const nlohmann::json& j, SignInRequest& m);
void to_json(nlohmann::json& j, const SessionAnswer& m);
void from_json(const nlohmann::json& j, SessionAnswer& m);
void to_json(nlohmann::json& j, const MatchSummary& m);
void from_json(const nlohmann::json& j, MatchSummary& m);
void to_json(nlohmann::json& j, const MeAnswer& m);
void from_json(const nlohmann::json& j, MeAnswer& m);

}  // namespace tess::protocol
