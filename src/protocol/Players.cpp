/*
 * Turns the player, session and history messages into JSON and back, through to_json and from_json
 * pairs that nlohmann::json finds by argument type. Fields read with at() must be present or it
 * throws, while value() supplies the fallback given beside the key. MeAnswer's history needs no
 * loop, since each element passes through the MatchSummary pair. The two directions share no list
 * of keys, so a renamed key must be changed in both.
 */
#include "protocol/Players.h"

#include "protocol/Decode.h"

namespace tess::protocol {

void to_json(nlohmann::json& j, const GuestRequest& m) {
    j = {{"name", m.name}};
}
void from_json(const nlohmann::json& j, GuestRequest& m) {
    j.at("name").get_to(m.name);
}

void to_json(nlohmann::json& j, const SignInRequest& m) {
    j = {{"name", m.name}, {"password", m.password}};
}
void from_json(const nlohmann::json& j, SignInRequest& m) {
    j.at("name").get_to(m.name);
    j.at("password").get_to(m.password);
}

void to_json(nlohmann::json& j, const SessionAnswer& m) {
    j = {{"player", m.player}, {"name", m.name}, {"token", m.token}};
}
void from_json(const nlohmann::json& j, SessionAnswer& m) {
    ReadWhole(j, "player", m.player);
    j.at("name").get_to(m.name);
    j.at("token").get_to(m.token);
}

void to_json(nlohmann::json& j, const MatchSummary& m) {
    // Every key is written, whether or not its optional is set.
    j = {{"match", m.match},
         {"tournament", m.tournament},
         {"tournamentName", m.tournamentName},
         {"format", m.format},
         {"state", m.state},
         {"result", Nullable(m.result)},
         {"score", Nullable(m.score)},
         {"verifiedScore", Nullable(m.verifiedScore)},
         {"payout", Nullable(m.payout)},
         {"entryFee", m.entryFee},
         {"joinedAt", m.joinedAt},
         {"submittedAt", Nullable(m.submittedAt)}};
}
void from_json(const nlohmann::json& j, MatchSummary& m) {
    ReadWhole(j, "match", m.match);
    ReadWhole(j, "tournament", m.tournament);
    j.at("tournamentName").get_to(m.tournamentName);
    j.at("format").get_to(m.format);
    j.at("state").get_to(m.state);
    ReadOptional(j, "result", m.result);
    ReadOptional(j, "score", m.score);
    ReadOptional(j, "verifiedScore", m.verifiedScore);
    ReadOptional(j, "payout", m.payout);
    m.entryFee = WholeOr(j, "entryFee", int64_t{0});
    m.joinedAt = j.value("joinedAt", "");
    ReadOptional(j, "submittedAt", m.submittedAt);
}

void to_json(nlohmann::json& j, const MeAnswer& m) {
    j = {{"id", m.id},
         {"name", m.name},
         {"balance", m.balance},
         {"currency", m.currency},
         {"rating", m.rating},
         {"ratedMatches", m.ratedMatches},
         {"hasPassword", m.hasPassword},
         {"history", m.history}};
}
void from_json(const nlohmann::json& j, MeAnswer& m) {
    ReadWhole(j, "id", m.id);
    j.at("name").get_to(m.name);
    ReadWhole(j, "balance", m.balance);
    // The fallback covers an absent key; a null or a value of another type still throws.
    m.currency = j.value("currency", "coins");
    ReadWhole(j, "rating", m.rating);
    m.ratedMatches = WholeOr(j, "ratedMatches", int{0});
    m.hasPassword = j.value("hasPassword", false);
    // An absent history reads as an empty list, but one entry that throws ends the reading of the
    // whole answer.
    m.history = j.value("history", std::vector<MatchSummary>{});
}

}  // namespace tess::protocol
