/*
 * Keeps player accounts: making guests, signing in and out, setting passwords and reading a
 * profile. Signing in runs FindCredentials, then PasswordMatches, then OpenSession, and only the
 * first and last touch the database. Both CreateGuest and OpenSession hand out tokens through
 * NewSession, and Authenticate later turns such a token back into a player id by hashing it and
 * looking the hash up. Names are compared in lower case throughout.
 */
#include "server/tournament/Players.h"

#include "server/store/Prepared.h"

#include "server/tournament/Audit.h"
#include "server/tournament/Crypto.h"
#include "server/tournament/DisplayName.h"
#include "server/tournament/Ledger.h"
#include "server/tournament/ServiceError.h"

namespace tess::server {

using namespace protocol::errors;

namespace {

// Earlier sessions are left in place, so a player can be signed in on several devices. The token
// works for other connections only once the caller's transaction commits.
std::string NewSession(pqxx::work& w, int64_t player) {
    const std::string token = Crypto::RandomToken();
    Prepared0(w, "INSERT INTO sessions (token_hash, player_id) VALUES ($1, $2)",
              pqxx::binarystring(Crypto::TokenHash(token)), player);
    return token;
}

}  // namespace

Players::Session Players::CreateGuest(pqxx::work& w, const std::string& name, const std::string& address) {
    if (auto problem = DisplayName::Problem(name)) throw ServiceError(InvalidField, *problem);
    // The insert itself decides whether the name is free, so two guests asking for Fox and fox at
    // once cannot both get it. DO NOTHING returns no row for a taken name instead of an SQL error.
    auto made = Prepared(
        w, "INSERT INTO players (name) VALUES ($1) ON CONFLICT ((lower(name))) DO NOTHING RETURNING id",
        name);
    if (made.empty()) throw ServiceError(NameTaken, "that name is taken");
    const auto id = made[0][0].as<int64_t>();
    Ledger::Account(w, Ledger::Kind::Wallet, id);
    Session s{id, name, NewSession(w, id)};
    WriteAudit(w, {PlayerActor(id), "create_player", id, {}, {}, {{"name", name}, {"address", address}}});
    return s;
}

std::optional<Players::Credentials> Players::FindCredentials(pqxx::transaction_base& t, const std::string& name) {
    // The name comes back as stored, so signing in as fox shows Fox if that is how the player
    // wrote it.
    auto r = Prepared(t, "SELECT id, name, password_hash FROM players WHERE lower(name) = lower($1)", name);
    if (r.empty()) return std::nullopt;
    return Credentials{r[0][0].as<int64_t>(), r[0][1].as<std::string>(), r[0][2].is_null() ? std::string() : r[0][2].as<std::string>()};
}

bool Players::PasswordMatches(const std::optional<Credentials>& who, std::string_view password,
                              const PasswordCheck& check) {
    const bool known = who && !who->passwordHash.empty();
    const bool matches = check(known ? who->passwordHash : Crypto::StandInPasswordHash(), password);
    return known && matches;
}

bool Players::PasswordMatches(const std::optional<Credentials>& who, std::string_view password) {
    return PasswordMatches(who, password, &Crypto::CheckPassword);
}

// No password is checked here, so callers must have had a true answer from PasswordMatches for
// these same credentials.
Players::Session Players::OpenSession(pqxx::work& w, const Credentials& who) {
    Session s{who.playerId, who.name, NewSession(w, who.playerId)};
    WriteAudit(w, {PlayerActor(who.playerId), "sign_in", who.playerId, {}, {}, nullptr});
    return s;
}

std::string Players::HashNewPassword(const std::string& password) {
    if (password.size() < 8 || password.size() > 256)
        throw ServiceError(InvalidField, "a password has 8 to 256 characters");
    // The length is tested first, so a refused password never costs a hash.
    auto hash = Crypto::HashPassword(password);
    if (!hash) throw ServiceError(Internal, "the password could not be stored");
    return *hash;
}

void Players::StorePasswordHash(pqxx::work& w, int64_t player, const std::string& hash) {
    Prepared0(w, "UPDATE players SET password_hash = $2 WHERE id = $1", player, hash);
    WriteAudit(w, {PlayerActor(player), "set_password", player, {}, {}, nullptr});
}

std::optional<int64_t> Players::Authenticate(pqxx::transaction_base& t, const std::string& token) {
    // An empty token or one over 256 bytes is turned away before any hashing or query.
    if (token.empty() || token.size() > 256) return std::nullopt;
    auto r = Prepared(t, "SELECT player_id FROM sessions WHERE token_hash = $1",
                      pqxx::binarystring(Crypto::TokenHash(token)));
    if (r.empty()) return std::nullopt;
    return r[0][0].as<int64_t>();
}

// Only the session of this token ends. An unknown token deletes no row and is no error, so signing
// out twice does no harm.
void Players::SignOut(pqxx::work& w, const std::string& token) {
    // Sessions are not ledger rows: a signed-out token is simply gone.
    Prepared0(w, "DELETE FROM sessions WHERE token_hash = $1", pqxx::binarystring(Crypto::TokenHash(token)));
}

std::optional<int64_t> Players::FindByName(pqxx::transaction_base& t, const std::string& name) {
    auto r = Prepared(t, "SELECT id FROM players WHERE lower(name) = lower($1)", name);
    if (r.empty()) return std::nullopt;
    return r[0][0].as<int64_t>();
}

nlohmann::json Players::Me(pqxx::work& w, int64_t player) {
    // The left join with coalesce gives a balance of 0 to a player who has no wallet account row.
    auto p = Prepared1(
        w,
        "SELECT p.name, p.rating, p.rated_matches, p.password_hash IS NOT NULL, p.created_at::text, "
        "coalesce(a.balance, 0) FROM players p LEFT JOIN accounts a ON a.kind = 'wallet' AND a.owner = p.id "
        "WHERE p.id = $1",
        player);
    nlohmann::json history = nlohmann::json::array();
    // Match ids sort newest first, and the list stops at 50. The claimed score and the replayed
    // one are separate fields, so a match still being verified shows the first and null for the
    // second.
    for (const auto& r : Prepared(w,
                                  "SELECT m.id, m.tournament_id, t.name, t.format, m.state, m.result, "
                                  "m.claimed_score, m.replayed_score, "
                                  "m.payout, m.entry_fee, m.joined_at::text, m.submitted_at::text FROM "
                                  "matches m JOIN tournaments t ON t.id = "
                                  "m.tournament_id WHERE m.player_id = $1 ORDER BY m.id DESC LIMIT 50",
                                  player)) {
        history.push_back({{"match", r[0].as<int64_t>()},
                           {"tournament", r[1].as<int64_t>()},
                           {"tournamentName", r[2].as<std::string>()},
                           {"format", r[3].as<std::string>()},
                           {"state", r[4].as<std::string>()},
                           {"result", r[5].is_null() ? nlohmann::json() : nlohmann::json(r[5].as<std::string>())},
                           {"score", r[6].is_null() ? nlohmann::json() : nlohmann::json(r[6].as<int>())},
                           {"verifiedScore", r[7].is_null() ? nlohmann::json() : nlohmann::json(r[7].as<int>())},
                           {"payout", r[8].is_null() ? nlohmann::json() : nlohmann::json(r[8].as<int64_t>())},
                           {"entryFee", r[9].as<int64_t>()},
                           {"joinedAt", r[10].as<std::string>()},
                           {"submittedAt", r[11].is_null() ? nlohmann::json() : nlohmann::json(r[11].as<std::string>())}});
    }
    // Ratings are stored with fractions and rounded only here for display, so 1500.5 shows as
    // 1501.
    return {{"id", player},
            {"name", p[0].as<std::string>()},
            {"rating", std::lround(p[1].as<double>())},
            {"ratedMatches", p[2].as<int>()},
            {"hasPassword", p[3].as<bool>()},
            {"createdAt", p[4].as<std::string>()},
            {"balance", p[5].as<int64_t>()},
            {"history", history}};
}

}  // namespace tess::server
