/*
 * Converts tournaments, their list and their leaderboards to JSON and back. The types nest:
 * TournamentList and Leaderboard hand their Tournament and LeaderboardRow parts to nlohmann::json,
 * which calls the pairs defined here. A missing name or format throws, while rules, state and
 * seedPolicy have fallbacks. Fields are assigned one after another, so a from_json that throws
 * leaves its target partly filled.
 */
#include "protocol/Tournaments.h"

#include "protocol/Decode.h"

namespace tess::protocol {

void to_json(nlohmann::json& j, const Tournament& m) {
    j = {{"id", m.id},
         {"name", m.name},
         {"format", m.format},
         {"entryFee", m.entryFee},
         {"prize", m.prize},
         {"prizeTable", m.prizeTable},
         {"houseShareBp", m.houseShareBp},
         {"rules", m.rules},
         {"seedPolicy", m.seedPolicy},
         {"maxAttempts", m.maxAttempts},
         {"state", m.state},
         {"closesAt", Nullable(m.closesAt)},
         {"secondsLeft", Nullable(m.secondsLeft)},
         {"players", m.players}};
}
void from_json(const nlohmann::json& j, Tournament& m) {
    ReadWhole(j, "id", m.id);
    j.at("name").get_to(m.name);
    j.at("format").get_to(m.format);
    ReadWhole(j, "entryFee", m.entryFee);
    m.prize = WholeOr(j, "prize", int64_t{0});
    m.prizeTable = WholeList<int64_t>(j, "prizeTable");
    m.houseShareBp = WholeOr(j, "houseShareBp", int64_t{0});
    m.rules = j.value("rules", nlohmann::json::object());
    // With a JSON default, value() accepts whatever type the key holds, so a list or null gets
    // past the line above. This check makes rules an object whenever from_json returns.
    if (!m.rules.is_object()) throw nlohmann::json::type_error::create(302, "rules is not an object", &j);
    m.seedPolicy = j.value("seedPolicy", "");
    m.maxAttempts = WholeOr(j, "maxAttempts", int{0});
    m.state = j.value("state", "");
    ReadOptional(j, "closesAt", m.closesAt);
    ReadOptional(j, "secondsLeft", m.secondsLeft);
    m.players = WholeOr(j, "players", int64_t{0});
}

void to_json(nlohmann::json& j, const TournamentList& m) {
    j = {{"currency", m.currency}, {"tournaments", m.tournaments}};
}
void from_json(const nlohmann::json& j, TournamentList& m) {
    m.currency = j.value("currency", "coins");
    j.at("tournaments").get_to(m.tournaments);
}

void to_json(nlohmann::json& j, const LeaderboardRow& m) {
    j = {{"rank", m.rank}, {"name", m.name}, {"score", m.score}};
    // The key is left out when there is no player, so such a row has three keys and no null.
    if (m.player) j["player"] = *m.player;
}
void from_json(const nlohmann::json& j, LeaderboardRow& m) {
    ReadWhole(j, "rank", m.rank);
    j.at("name").get_to(m.name);
    ReadWhole(j, "score", m.score);
    ReadOptional(j, "player", m.player);
}

void to_json(nlohmann::json& j, const Leaderboard& m) {
    j = {{"tournament", m.tournament},
         {"top", m.top},
         {"me", Nullable(m.me)},
         {"rankedPlayers", m.rankedPlayers}};
}
void from_json(const nlohmann::json& j, Leaderboard& m) {
    j.at("tournament").get_to(m.tournament);
    j.at("top").get_to(m.top);
    ReadOptional(j, "me", m.me);
    m.rankedPlayers = WholeOr(j, "rankedPlayers", int64_t{0});
}

}  // namespace tess::protocol
