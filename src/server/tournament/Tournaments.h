#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

namespace tess::server {

// Tournaments as the operator sets them up and players see them.
class Tournaments {
public:
    struct Spec {
        std::string name;
        std::string format = "practice";  // head_to_head, leaderboard, practice
        int64_t entryFee = 0;
        std::vector<int> prizeTable;  // leaderboard: basis points of the pool after the house share, by rank
        int houseShareBp = 0;
        nlohmann::json rules = nlohmann::json::object();  // the game's rules keys, integer values
        std::string seedPolicy = "per_attempt";           // leaderboard: shared or per_attempt
        std::optional<int64_t> durationSeconds;           // from now to the close; none: open until closed
        int64_t pairingWindowSeconds = 24 * 3600;         // head-to-head: unmatched after this, refunded
        int64_t startWithinSeconds = 600;                 // a joined match not started by then is forfeit
        std::optional<int64_t> matchDeadlineSeconds;      // ticket to submission; default the match time + 15 min
        int maxAttempts = 1;                              // leaderboard: paid attempts per player
    };
    // Checks what the operator asked for (ServiceError invalid_field) and creates the tournament; its id.
    static int64_t Create(pqxx::work& w, const Spec& spec, const std::string& actor);
    // Stops joins; settlement follows once every match is decided. False when it was not open.
    static bool Close(pqxx::work& w, int64_t id, const std::string& actor);
    static nlohmann::json List(pqxx::transaction_base& t, bool openOnly);
    static nlohmann::json Describe(pqxx::transaction_base& t, int64_t id);
    // Best verified score per player, ranked (ties share a rank); the caller's own row too when given.
    static nlohmann::json Leaderboard(pqxx::transaction_base& t, int64_t id, int limit, std::optional<int64_t> player);
    // The rules a tournament may set, and their bounds.
    static std::optional<std::string> RulesProblem(const nlohmann::json& rules);
};

}  // namespace tess::server
