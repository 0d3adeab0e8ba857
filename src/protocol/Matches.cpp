/*
 * Maps the match messages to and from JSON through the to_json and from_json pairs that nlohmann
 * finds by argument type, so nested ones such as Flag and Opponent are converted by their own
 * pair. Reading throws nlohmann exceptions when a required field is missing or a value has the
 * wrong type or range; Decode turns those into an empty result. An exception can leave a message
 * half filled, so a target must not be used after one.
 */
#include "protocol/Matches.h"

#include <array>
#include <string_view>

#include "protocol/Decode.h"

namespace tess::protocol {

bool IsFinalStatus(const std::string& status) {
    // "flagged" waits for the operator, which may take days: for the player it is where the match stays.
    static constexpr std::array<std::string_view, 8> Final = {"won",    "lost",     "tie",     "refunded",
                                                              "ranked", "practice", "forfeit", "flagged"};
    for (const auto f : Final)
        if (status == f) return true;
    // Any other status, including one this list does not know yet, counts as not final.
    return false;
}

void to_json(nlohmann::json& j, const JoinRequest& m) {
    j = {{"clientKey", m.clientKey}};
}
void from_json(const nlohmann::json& j, JoinRequest& m) {
    j.at("clientKey").get_to(m.clientKey);
}

void to_json(nlohmann::json& j, const Ticket& m) {
    j = {{"match", m.match}, {"ticket", m.ticket},     {"seed", m.seed},
         {"rules", m.rules}, {"issuedAt", m.issuedAt}, {"deadline", m.deadline}};
}
void from_json(const nlohmann::json& j, Ticket& m) {
    ReadWhole(j, "match", m.match);
    j.at("ticket").get_to(m.ticket);
    // nlohmann reads a negative number into an unsigned one by wrapping it: a seed must be one already.
    if (!j.at("seed").is_number_unsigned())
        throw nlohmann::json::type_error::create(302, "seed is not a whole number of 0 or more", &j);
    // The check above settles the sign; ReadWhole still refuses a number too large for the field.
    ReadWhole(j, "seed", m.seed);
    // Absent rules become an empty object, but a present null is kept as null and refused by the
    // next check.
    m.rules = j.value("rules", nlohmann::json::object());
    if (!m.rules.is_object()) throw nlohmann::json::type_error::create(302, "rules is not an object", &j);
    // Absent reads as 0, while null or a fraction throws.
    m.issuedAt = WholeOr(j, "issuedAt", int64_t{0});
    m.deadline = WholeOr(j, "deadline", int64_t{0});
}

void to_json(nlohmann::json& j, const ScoreReport& m) {
    j = {{"score", m.score}};
}
void from_json(const nlohmann::json& j, ScoreReport& m) {
    ReadWhole(j, "score", m.score);
}

void to_json(nlohmann::json& j, const SubmitRequest& m) {
    j = {{"ticket", m.ticket}, {"score", m.score}, {"log", m.log}};
}
void from_json(const nlohmann::json& j, SubmitRequest& m) {
    j.at("ticket").get_to(m.ticket);
    ReadWhole(j, "score", m.score);
    j.at("log").get_to(m.log);
}

void to_json(nlohmann::json& j, const Flag& m) {
    j = {{"code", m.code}, {"message", m.message}};
}
void from_json(const nlohmann::json& j, Flag& m) {
    j.at("code").get_to(m.code);
    m.message = j.value("message", "");
}

void to_json(nlohmann::json& j, const Opponent& m) {
    // A missing score is written as null, which ReadOptional turns back into nothing.
    j = {{"name", m.name}, {"score", Nullable(m.score)}, {"state", m.state}};
}
void from_json(const nlohmann::json& j, Opponent& m) {
    j.at("name").get_to(m.name);
    ReadOptional(j, "score", m.score);
    m.state = j.value("state", "");
}

void to_json(nlohmann::json& j, const MatchResult& m) {
    j = {{"match", m.match},
         {"tournament", m.tournament},
         {"tournamentName", m.tournamentName},
         {"format", m.format},
         {"state", m.state},
         {"status", m.status},
         {"result", Nullable(m.result)},
         {"score", Nullable(m.score)},
         {"verifiedScore", Nullable(m.verifiedScore)},
         {"payout", Nullable(m.payout)},
         {"entryFee", m.entryFee},
         {"flags", m.flags}};
    // The three duel keys are left out entirely without a duel, unlike the optional fields above,
    // which are written as null. A duelState or opponent set without duel is therefore not sent.
    if (m.duel) {
        j["duel"] = *m.duel;
        j["duelState"] = Nullable(m.duelState);
        j["opponent"] = Nullable(m.opponent);
    }
}
void from_json(const nlohmann::json& j, MatchResult& m) {
    ReadWhole(j, "match", m.match);
    ReadWhole(j, "tournament", m.tournament);
    m.tournamentName = j.value("tournamentName", "");
    j.at("format").get_to(m.format);
    j.at("state").get_to(m.state);
    j.at("status").get_to(m.status);
    ReadOptional(j, "result", m.result);
    ReadOptional(j, "score", m.score);
    ReadOptional(j, "verifiedScore", m.verifiedScore);
    ReadOptional(j, "payout", m.payout);
    m.entryFee = WholeOr(j, "entryFee", int64_t{0});
    // Absent flags give an empty list, but one malformed flag throws and so refuses the whole
    // result.
    m.flags = j.value("flags", std::vector<Flag>{});
    // ReadOptional treats absent and null alike, so results written without the duel keys read
    // back with all three empty.
    ReadOptional(j, "duel", m.duel);
    ReadOptional(j, "duelState", m.duelState);
    ReadOptional(j, "opponent", m.opponent);
}

}  // namespace tess::protocol
