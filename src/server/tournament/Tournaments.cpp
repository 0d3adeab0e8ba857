/*
 * Creates and closes tournaments and reports on them as JSON. Create and Close work inside the
 * caller's transaction and write their audit entry there, so the change and its record commit or
 * roll back together. List and Describe share one column list and one row converter, and
 * Leaderboard builds on Describe before ranking the verified matches. Bad input to Create and an
 * unknown id in Describe are thrown as ServiceError, while Close reports with its return value.
 */
#include "server/tournament/Tournaments.h"

#include <algorithm>
#include <numeric>

#include "server/tournament/Audit.h"
#include "server/tournament/Crypto.h"
#include "server/tournament/ServiceError.h"

namespace tess::server {

using namespace protocol::errors;

// Returns the first problem found, or null when the rules are acceptable. Keys may be left out, so
// an empty object passes, but an unknown key is refused.
std::optional<std::string> Tournaments::RulesProblem(const nlohmann::json& rules) {
    if (!rules.is_object()) return "rules are a JSON object";
    // Both bounds are inclusive.
    static const std::pair<const char*, std::pair<int, int>> Keys[] = {
        {"time", {1, 3600}},           {"trashes", {0, 99}},           {"shuffles", {0, 99}},
        {"bombs", {0, 99}},            {"score_selected_dot", {0, 100000}}, {"score_selected_dot_bonus", {0, 100000}},
        {"score_additional_dot", {0, 100000}}};
    for (const auto& item : rules.items()) {
        // Named, not bound: clang 14 (the fuzzing build's) cannot capture a structured binding.
        const std::string& key = item.key();
        const auto& value = item.value();
        const auto* known = std::find_if(std::begin(Keys), std::end(Keys), [&](const auto& k) { return key == k.first; });
        if (known == std::end(Keys)) return "unknown rules key " + key;
        // Also refuses 30.0 and "30": the JSON number itself must be an integer.
        if (!value.is_number_integer()) return "rules key " + key + " is not an integer";
        // An unsigned number too large for int64_t comes out negative here, and as no lower bound
        // is below 0, the range check still refuses it.
        const auto v = value.get<int64_t>();
        if (v < known->second.first || v > known->second.second) return "rules key " + key + " is out of range";
    }
    return std::nullopt;
}

// Every check runs before the INSERT, so a refused spec leaves nothing written.
int64_t Tournaments::Create(pqxx::work& w, const Spec& s, const std::string& actor) {
    if (s.name.empty() || s.name.size() > 100) throw ServiceError(InvalidField, "a tournament name has 1 to 100 bytes");
    if (s.format != "head_to_head" && s.format != "leaderboard" && s.format != "practice")
        throw ServiceError(InvalidField, "format is head_to_head, leaderboard or practice");
    if (s.entryFee < 0 || s.entryFee > 1'000'000'000) throw ServiceError(InvalidField, "entry fee out of range");
    if (s.format == "practice" && s.entryFee != 0) throw ServiceError(InvalidField, "practice is free");
    if (s.houseShareBp < 0 || s.houseShareBp > 10000) throw ServiceError(InvalidField, "house share is 0 to 10000 basis points");
    // Summed in 64 bits so that large int entries cannot overflow before the check. Shares are in
    // basis points and may leave part unassigned: 5000 and 3000 make 8000, which passes.
    int64_t prizeSum = 0;
    for (int p : s.prizeTable) {
        if (p < 0) throw ServiceError(InvalidField, "a prize share is not negative");
        prizeSum += p;
    }
    if (prizeSum > 10000) throw ServiceError(InvalidField, "the prize table shares more than the pool");
    if (s.format == "leaderboard" && s.entryFee > 0 && s.prizeTable.empty())
        throw ServiceError(InvalidField, "a paid leaderboard needs a prize table");
    if (auto problem = RulesProblem(s.rules)) throw ServiceError(InvalidField, *problem);
    if (s.seedPolicy != "shared" && s.seedPolicy != "per_attempt")
        throw ServiceError(InvalidField, "seed policy is shared or per_attempt");
    if (s.maxAttempts < 1 || s.maxAttempts > 1000) throw ServiceError(InvalidField, "attempts are 1 to 1000");
    if (s.durationSeconds && *s.durationSeconds <= 0) throw ServiceError(InvalidField, "the duration is positive");
    // Must follow RulesProblem, which has ensured that rules is an object and that time, if
    // present, is an integer from 1 to 3600.
    const int64_t matchTime = s.rules.value("time", 120);
    // Without an explicit deadline a match gets its playing time plus 900 seconds: 1020 when the
    // rules name no time, 4500 at the longest time allowed.
    const int64_t deadline = s.matchDeadlineSeconds.value_or(matchTime + 900);
    if (deadline <= 0 || s.startWithinSeconds <= 0 || s.pairingWindowSeconds <= 0)
        throw ServiceError(InvalidField, "windows and deadlines are positive");
    // Under the shared policy the seed is drawn once, here, and kept with the tournament. It
    // travels as decimal text that the INSERT casts to bigint.
    const std::string shared = s.seedPolicy == "shared" ? std::to_string(Crypto::RandomSeed()) : std::string();
    // Parameters are bound by position, so the column list, the placeholders and the arguments
    // must change together. The closing time is counted from the database clock, which List and
    // Settlement::Sweep also compare against.
    const auto id = w.exec_params1(
                         "INSERT INTO tournaments (name, format, entry_fee, prize_table, house_share_bp, rules, seed_policy, "
                         "shared_seed, closes_at, pairing_window, start_within, match_deadline, max_attempts, created_by) "
                         "VALUES ($1, $2, $3, $4::jsonb, $5, $6::jsonb, $7, NULLIF($8, '')::bigint, "
                         "CASE WHEN $9 = '' THEN NULL ELSE now() + make_interval(secs => $9::bigint) END, "
                         "make_interval(secs => $10), make_interval(secs => $11), make_interval(secs => $12), $13, $14) "
                         "RETURNING id",
                         s.name, s.format, s.entryFee, nlohmann::json(s.prizeTable).dump(), s.houseShareBp, s.rules.dump(),
                         s.seedPolicy, shared, s.durationSeconds ? std::to_string(*s.durationSeconds) : std::string(),
                         s.pairingWindowSeconds, s.startWithinSeconds, deadline, s.maxAttempts, actor)[0]
                         .as<int64_t>();
    WriteAudit(w, {actor, "create_tournament", {}, id, {}, {{"name", s.name}, {"format", s.format}, {"entryFee", s.entryFee}}});
    return id;
}

// False when the id is unknown or the tournament is no longer open. The state test sits in the
// UPDATE itself, so of two concurrent calls only one changes the row and writes an audit entry.
// Paying out is left to Settlement::Sweep, which picks up closed tournaments.
bool Tournaments::Close(pqxx::work& w, int64_t id, const std::string& actor) {
    // closes_at only ever moves earlier. With closing set for 18:00, a call at 17:00 stores 17:00,
    // while one at 18:05 keeps 18:00; with no closing time set, it becomes now.
    auto r = w.exec_params("UPDATE tournaments SET state = 'closed', closes_at = least(coalesce(closes_at, now()), now()) "
                           "WHERE id = $1 AND state = 'open' RETURNING id",
                           id);
    if (r.empty()) return false;
    WriteAudit(w, {actor, "close_tournament", {}, id, {}, nullptr});
    return true;
}

namespace {

// TournamentJson reads these columns by index, so a new one belongs at the end or the indexes must
// move too. The query must alias tournaments as t. The player count takes in matches in any state,
// and a tournament without a pool account shows a balance of 0.
const char* TournamentColumns =
    "t.id, t.name, t.format, t.entry_fee, t.prize_table::text, t.house_share_bp, t.rules::text, t.seed_policy, "
    "t.max_attempts, t.state, extract(epoch FROM t.closes_at)::bigint, "
    "CASE WHEN t.closes_at IS NULL THEN NULL ELSE greatest(0, extract(epoch FROM t.closes_at - now()))::bigint END, "
    "(SELECT count(DISTINCT player_id) FROM matches m WHERE m.tournament_id = t.id), "
    "coalesce((SELECT balance FROM accounts a WHERE a.kind = 'pool' AND a.owner = t.id), 0) ";

nlohmann::json TournamentJson(const pqxx::row& r) {
    // A tournament without a closing time has NULL in both time columns, which becomes JSON null,
    // not 0.
    auto opt = [](const pqxx::field& f) { return f.is_null() ? nlohmann::json() : nlohmann::json(f.as<int64_t>()); };
    const auto format = r[2].as<std::string>();
    const auto fee = r[3].as<int64_t>();
    const auto bp = r[5].as<int>();
    nlohmann::json j = {{"id", r[0].as<int64_t>()},
                        {"name", r[1].as<std::string>()},
                        {"format", format},
                        {"entryFee", fee},
                        {"prizeTable", nlohmann::json::parse(r[4].as<std::string>())},
                        {"houseShareBp", bp},
                        {"rules", nlohmann::json::parse(r[6].as<std::string>())},
                        {"seedPolicy", r[7].as<std::string>()},
                        {"maxAttempts", r[8].as<int>()},
                        {"state", r[9].as<std::string>()},
                        {"closesAt", opt(r[10])},
                        {"secondsLeft", opt(r[11])},
                        {"players", r[12].as<int64_t>()}};
    // Two entry fees less the house share. The share is rounded down, so the odd unit stays in the
    // prize: a fee of 5 at 1500 basis points gives 10 - 1 = 9. A leaderboard's prize follows the
    // pool balance at the time of the query.
    if (format == "head_to_head") j["prize"] = 2 * fee - 2 * fee * bp / 10000;
    else if (format == "leaderboard") j["prize"] = r[13].as<int64_t>() - r[13].as<int64_t>() * bp / 10000;
    else j["prize"] = 0;
    return j;
}

}  // namespace

nlohmann::json Tournaments::List(pqxx::transaction_base& t, bool openOnly) {
    nlohmann::json list = nlohmann::json::array();
    // The closing time is tested as well as the state, because a tournament past its time stays
    // 'open' until a sweep closes it.
    for (const auto& r : t.exec(std::string("SELECT ") + TournamentColumns + "FROM tournaments t " +
                                (openOnly ? "WHERE t.state = 'open' AND (t.closes_at IS NULL OR t.closes_at > now()) " : "") +
                                "ORDER BY t.id"))
        list.push_back(TournamentJson(r));
    return list;
}

nlohmann::json Tournaments::Describe(pqxx::transaction_base& t, int64_t id) {
    auto r = t.exec_params(std::string("SELECT ") + TournamentColumns + "FROM tournaments t WHERE t.id = $1", id);
    if (r.empty()) throw ServiceError(NotFound, "no such tournament");
    return TournamentJson(r[0]);
}

nlohmann::json Tournaments::Leaderboard(pqxx::transaction_base& t, int64_t id, int limit, std::optional<int64_t> player) {
    // Comes first so that an unknown id throws instead of giving an empty board.
    auto info = Describe(t, id);
    // Each player counts once, with their best verified score. Ties share a rank and the next rank
    // is skipped: 900, 900, 700 rank 1, 1, 3.
    const std::string ranked =
        "WITH best AS (SELECT m.player_id, max(m.replayed_score) AS score, min(m.verified_at) AS at FROM matches m "
        "WHERE m.tournament_id = $1 AND m.state = 'verified' GROUP BY m.player_id), "
        "ranked AS (SELECT b.player_id, p.name, b.score, rank() OVER (ORDER BY b.score DESC) AS rank FROM best b "
        "JOIN players p ON p.id = b.player_id) ";
    nlohmann::json rows = nlohmann::json::array();
    // Ordering by player_id within a rank keeps tied rows in a stable order, also where the limit
    // cuts through a tie.
    for (const auto& r : t.exec_params(ranked + "SELECT rank, name, score, player_id FROM ranked ORDER BY rank, player_id LIMIT $2",
                                       id, limit))
        rows.push_back({{"rank", r[0].as<int64_t>()}, {"name", r[1].as<std::string>()}, {"score", r[2].as<int>()},
                        {"player", r[3].as<int64_t>()}});
    nlohmann::json me = nullptr;
    if (player) {
        // The rank is worked out over the whole board before the filter picks the player, so
        // someone in 250th place sees 250 even when only ten rows are listed. Without a verified
        // match, me stays null.
        auto r = t.exec_params(ranked + "SELECT rank, name, score FROM ranked WHERE player_id = $2", id, *player);
        if (!r.empty())
            me = {{"rank", r[0][0].as<int64_t>()}, {"name", r[0][1].as<std::string>()}, {"score", r[0][2].as<int>()}};
    }
    // Counts players with a verified match, so it can be lower than the players figure in the
    // tournament's own entry.
    const auto total = t.exec_params("SELECT count(DISTINCT player_id) FROM matches WHERE tournament_id = $1 AND state = 'verified'", id)[0][0]
                           .as<int64_t>();
    return {{"tournament", info}, {"top", rows}, {"me", me}, {"rankedPlayers", total}};
}

}  // namespace tess::server
