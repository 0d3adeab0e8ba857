/*
 * Carries a player's match from joining to its result, as SQL run inside a transaction that the
 * caller opens and commits. Join creates the match and moves the fee, Start sets the clock and
 * signs the ticket, and Submit checks that ticket, stores the log and queues a job, all in that
 * order through the match's state column. Changes to an existing match first lock its row through
 * LockOwn, so two requests for one match take turns. Forfeits go through Settlement, and Join,
 * Submit and Abandon build their answers with Result, which reads the rows just written.
 */
#include "server/tournament/Matches.h"

#include "server/store/Prepared.h"

#include "server/tournament/Audit.h"
#include "server/tournament/Crypto.h"
#include "server/tournament/Ledger.h"
#include "server/tournament/Settlement.h"
#include "server/tournament/TicketSigner.h"

namespace tess::server {

using namespace protocol::errors;

namespace {

// A database null becomes a JSON null rather than 0, so a client can tell a score not yet known
// from a score of zero.
nlohmann::json OptInt(const pqxx::field& f) {
    return f.is_null() ? nlohmann::json() : nlohmann::json(f.as<int64_t>());
}
nlohmann::json OptText(const pqxx::field& f) {
    return f.is_null() ? nlohmann::json() : nlohmann::json(f.as<std::string>());
}

// The match locked for a change by its owner; 404 for no match, 403 for someone else's.
pqxx::row LockOwn(pqxx::work& w, int64_t player, int64_t match, const std::string& columns) {
    // The owner's id is column 0, so the columns a caller asks for start at index 1. The row lock
    // lasts until the transaction ends, which lets the caller test the state and then change it
    // without another request coming between.
    auto r = Prepared(w, "SELECT player_id, " + columns + " FROM matches WHERE id = $1 FOR UPDATE", match);
    if (r.empty()) throw ServiceError(NotFound, "no such match");
    if (r[0][0].as<int64_t>() != player) throw ServiceError(Forbidden, "the match is another player's");
    return r[0];
}

// Running scores commit without waiting for the disk: a crash may lose the newest of them, which only
// the live view shows. Joins (they move the entry fee), tickets and submissions wait for it, so nothing
// the player was told has been paid or handed out is lost.
void CommitWithoutWaiting(pqxx::work& w) {
    w.exec0("SET LOCAL synchronous_commit = off");
}

}  // namespace

// The order matters: the player's row is locked first, then the client key is looked up, and only
// a new key goes on to the tournament checks, the seed and duel, the match row and the fee.
// Refusals are thrown, so the caller must roll back on an exception and leave no half-made join.
nlohmann::json Matches::Join(pqxx::work& w, int64_t player, int64_t tournament,
                             const std::string& clientKey) {
    if (clientKey.empty() || clientKey.size() > 100)
        throw ServiceError(InvalidField, "clientKey has 1 to 100 bytes");
    // One join of a player at a time: the attempt count and the wallet are read and changed together.
    Prepared(w, "SELECT 1 FROM players WHERE id = $1 FOR UPDATE", player);
    // A retry that arrives while the first request is still running waits on the player lock
    // above, then finds that match here and gets its result instead of paying a second fee. This
    // comes before the open check, so a retry is answered even after the tournament has closed.
    auto existing =
        Prepared(w, "SELECT id, tournament_id FROM matches WHERE player_id = $1 AND client_key = $2", player,
                 clientKey);
    if (!existing.empty()) {
        if (existing[0][1].as<int64_t>() != tournament)
            throw ServiceError(Conflict, "that client key was used to join another tournament");
        return Result(w, player, existing[0][0].as<int64_t>());
    }
    // The share lock lets joins run side by side but holds off changes to the tournament row until
    // they commit. Settling a leaderboard takes the same row for update, so it cannot read the
    // pool while a join is still paying into it.
    auto t = Prepared(w,
                      "SELECT format, entry_fee, rules::text, seed_policy, shared_seed, max_attempts, "
                      "extract(epoch FROM start_within)::bigint, "
                      "state = 'open' AND opens_at <= now() AND (closes_at IS NULL OR closes_at > now()), "
                      "extract(epoch FROM pairing_window)::bigint FROM tournaments WHERE id = $1 FOR SHARE",
                      tournament);
    if (t.empty()) throw ServiceError(NotFound, "no such tournament");
    const auto format = t[0][0].as<std::string>();
    const auto fee = t[0][1].as<int64_t>();
    std::string rules = t[0][2].as<std::string>();
    if (!t[0][7].as<bool>()) throw ServiceError(NotOpen, "the tournament is not open");
    if (format == "leaderboard") {
        // Every match row counts as an attempt, whatever its state, forfeits included. With
        // max_attempts at 3, a player holding 2 matches may join once more, and the next join
        // counts 3 and is refused. The player lock keeps two joins at once from both counting 2.
        const auto used =
            Prepared(w, "SELECT count(*) FROM matches WHERE player_id = $1 AND tournament_id = $2", player,
                     tournament)[0][0]
                .as<int64_t>();
        if (used >= t[0][5].as<int64_t>())
            throw ServiceError(AttemptsUsed, "every attempt of this tournament is used");
    }

    // This random seed stands unless the match joins a waiting duel or the tournament has a shared
    // seed; a newly opened duel stores it for its second player.
    uint64_t seed = Crypto::RandomSeed();
    std::optional<int64_t> duel;
    int seat = 0;
    if (format == "head_to_head") {
        // Joins of one tournament take turns from here to their commit: two players joining at once
        // would each find no one waiting and open a duel each.
        Prepared(w, "SELECT pg_advisory_xact_lock($1, $2)", 0x7e55, static_cast<int>(tournament));
        // The opponent: among the players waiting in this tournament, the closest rating; never oneself.
        auto open =
            Prepared(w,
                     "SELECT d.id, d.seed, d.rules::text FROM duels d JOIN matches m ON m.duel_id = d.id AND "
                     "m.seat = 1 "
                     "JOIN players p ON p.id = m.player_id, (SELECT rating FROM players WHERE id = $2) me "
                     "WHERE d.tournament_id = $1 AND d.state = 'open' AND m.player_id <> $2 "
                     "AND d.created_at > now() - make_interval(secs => $3) "
                     // Close ratings first: the band starts at 200 points and widens by 5 a second of
                     // waiting, so nobody waits long for want of an equal.
                     "AND abs(p.rating - me.rating) <= 200 + 5 * extract(epoch FROM now() - d.created_at) "
                     "ORDER BY abs(p.rating - me.rating), d.id LIMIT 1 FOR UPDATE OF d SKIP LOCKED",
                     tournament, player, t[0][8].as<int64_t>());
        // The band in the query decides who is found: ratings 350 points apart meet only once the
        // duel has waited 30 seconds, as 200 + 5 * 30 = 350. The second player takes the duel's
        // seed and rules, so both play the same game. Marking the duel paired keeps later joins
        // from finding it and RefundDuel from refunding it.
        if (!open.empty()) {
            duel = open[0][0].as<int64_t>();
            seed = open[0][1].as<uint64_t>();
            rules = open[0][2].as<std::string>();
            seat = 2;
            Prepared0(w, "UPDATE duels SET state = 'paired' WHERE id = $1", *duel);
        } else {
            // Nobody suitable is waiting, so this player opens a duel with their own seed and the
            // tournament's rules. Seat 1 is what the search above joins on and what RefundDuel
            // looks up.
            duel =
                Prepared1(
                    w,
                    "INSERT INTO duels (tournament_id, seed, rules) VALUES ($1, $2, $3::jsonb) RETURNING id",
                    tournament, seed, rules)[0]
                    .as<int64_t>();
            seat = 1;
        }
    } else if (t[0][3].as<std::string>() == "shared" && !t[0][4].is_null()) {
        // With a shared seed every attempt starts from the same value; without one each match
        // keeps its own random seed.
        seed = t[0][4].as<uint64_t>();
    }
    // NULLIF turns the empty string and seat 0 into nulls, so a match outside a duel has neither
    // duel nor seat. Rules and fee are copied into the row, and Start and the settlement read them
    // from there, not from the tournament.
    const auto match =
        Prepared1(w,
                  "INSERT INTO matches (player_id, tournament_id, client_key, duel_id, seat, seed, rules, "
                  "entry_fee, start_by) "
                  "VALUES ($1, $2, $3, NULLIF($4, '')::bigint, NULLIF($5, 0)::smallint, $6, $7::jsonb, $8, "
                  "now() + make_interval(secs => $9)) RETURNING id",
                  player, tournament, clientKey, duel ? std::to_string(*duel) : std::string(), seat, seed,
                  rules, fee, t[0][6].as<int64_t>())[0]
            .as<int64_t>();
    // The two entries cancel out: a fee of 50 takes 50 from the wallet and adds 50 elsewhere. A
    // head-to-head fee goes to a hold account of this match, which SettleDuel or RefundDuel later
    // empties; other formats pay into the tournament's pool. The transfer's id is built from the
    // match id, so each match has one entry transfer.
    if (fee > 0) {
        const auto wallet = Ledger::Account(w, Ledger::Kind::Wallet, player);
        const auto to = format == "head_to_head" ? Ledger::Account(w, Ledger::Kind::Hold, match)
                                                 : Ledger::Account(w, Ledger::Kind::Pool, tournament);
        Ledger::Post(w, {"entry:" + std::to_string(match),
                         "entry_fee",
                         PlayerActor(player),
                         match,
                         tournament,
                         {{"format", format}},
                         {{wallet, -fee}, {to, fee}}});
    }
    WriteAudit(
        w, {PlayerActor(player),
            "join",
            player,
            tournament,
            match,
            {{"entryFee", fee}, {"duel", duel ? nlohmann::json(*duel) : nlohmann::json()}, {"seat", seat}}});
    return Result(w, player, match);
}

// The first call moves the match from joined to playing and fixes its times. A later call finds it
// playing, skips the update and signs the same stored values, so asking again neither moves the
// deadline nor changes the seed.
nlohmann::json Matches::Start(pqxx::work& w, int64_t player, int64_t match, const TicketSigner& signer) {
    auto m = LockOwn(w, player, match,
                     "state, start_by < now(), seed, rules::text, extract(epoch FROM issued_at)::bigint, "
                     "extract(epoch FROM deadline)::bigint, tournament_id");
    auto state = m[1].as<std::string>();
    if (state == "joined") {
        // Left for the sweep to forfeit: a refusal rolls this transaction back.
        if (m[2].as<bool>())
            throw ServiceError(WrongState, "the match was not started in time and is forfeit");
        // Both times come from now(), which stays the same throughout a transaction, so the
        // deadline lies exactly match_deadline after the issue time.
        Prepared1(
            w,
            "UPDATE matches m SET state = 'playing', issued_at = now(), deadline = now() + t.match_deadline "
            "FROM tournaments t "
            "WHERE m.id = $1 AND t.id = m.tournament_id RETURNING extract(epoch FROM m.issued_at)::bigint, "
            "extract(epoch FROM m.deadline)::bigint",
            match);
        WriteAudit(w, {PlayerActor(player), "start", player, m[7].as<int64_t>(), match, nullptr});
        // The row read before the update has no issue time or deadline yet, so it is read again
        // for the payload. The constant false fills the place of the lateness column, which keeps
        // the other indexes the same for both reads.
        m = LockOwn(w, player, match,
                    "state, false, seed, rules::text, extract(epoch FROM issued_at)::bigint, "
                    "extract(epoch FROM deadline)::bigint, tournament_id");
        state = "playing";
    }
    if (state != "playing") throw ServiceError(WrongState, "the match was played already");
    // Submit reads the keys m and p back from the signed ticket and compares them with the
    // request, so renaming either here would make it refuse the tickets.
    const nlohmann::json payload = {{"m", match},
                                    {"p", player},
                                    {"s", m[3].as<uint64_t>()},
                                    {"r", nlohmann::json::parse(m[4].as<std::string>())},
                                    {"i", m[5].as<int64_t>()},
                                    {"d", m[6].as<int64_t>()}};
    return {{"match", match},        {"ticket", signer.Sign(payload)}, {"seed", payload["s"]},
            {"rules", payload["r"]}, {"issuedAt", payload["i"]},       {"deadline", payload["d"]}};
}

void Matches::ReportScore(pqxx::work& w, int64_t player, int64_t match, int64_t score) {
    if (score < 0 || score > 100'000'000) throw ServiceError(InvalidField, "score out of range");
    // SET LOCAL ends with this transaction, so later work on the same connection waits for the
    // disk as usual.
    CommitWithoutWaiting(w);
    auto m = LockOwn(w, player, match, "state, cardinality(running_scores)");
    if (m[1].as<std::string>() != "playing") throw ServiceError(WrongState, "the match is not being played");
    // Once 10,000 scores are stored, further reports are dropped without an error, so a long match
    // goes on undisturbed and its row stops growing.
    if (m[2].as<int64_t>() >= 10000) return;  // enough to judge the match by
    Prepared0(w, "UPDATE matches SET running_scores = running_scores || $2::integer WHERE id = $1", match,
              score);
}

// The ticket and the score are checked before the row is locked, so a bad request holds nobody up.
// After the lock the order counts: an earlier submission is answered first, then the state and
// deadline are tested, then the log is compared with stored ones. Thrown refusals leave nothing to
// keep, while those returned in the Outcome come with rows the caller must commit.
Matches::Outcome Matches::Submit(pqxx::work& w, int64_t player, int64_t match, const Submission& s,
                                 const TicketSigner& signer) {
    auto payload = signer.Open(s.ticket);
    if (!payload) throw ServiceError(Forbidden, "the ticket is not one this server issued");
    // A ticket without this claim reads as -1, which differs from the match asked for and is
    // refused.
    if (payload->value("m", int64_t(-1)) != match)
        throw ServiceError(Forbidden, "the ticket is for another match");
    if (payload->value("p", int64_t(-1)) != player)
        throw ServiceError(Forbidden, "the ticket is another player's");
    if (s.score < 0 || s.score > 100'000'000) throw ServiceError(InvalidField, "score out of range");
    auto m = LockOwn(w, player, match, "state, claimed_score, log_sha256, deadline < now(), tournament_id");
    const auto state = m[1].as<std::string>();
    const auto tournament = m[5].as<int64_t>();
    // A claimed score is written only when a submission is accepted, so its presence marks the
    // ticket as used. Testing it before the deadline lets a client that lost the first answer ask
    // again later and still get it.
    if (!m[2].is_null()) {
        // Submitted before: the same submission gets the same answer, anything else is refused.
        const pqxx::binarystring sha(m[3]);
        // Score and hash must both agree: the same log with another score is refused. The repeated
        // answer leaves queued false, as the job was added the first time.
        if (m[2].as<int64_t>() == s.score && sha.str() == s.logSha)
            return {Result(w, player, match), std::nullopt};
        throw ServiceError(TicketUsed, "this ticket was used for another submission");
    }
    // The sweep may have forfeited it already: the player hears why all the same.
    if (state == "expired" && !m[4].is_null() && m[4].as<bool>())
        throw ServiceError(DeadlinePassed, "the match's deadline has passed");
    if (state != "playing")
        throw ServiceError(WrongState, "the match is " + state + " and takes no submission");
    // Only a playing match gets here, and Start gave it a deadline, so this column is not null.
    if (m[4].as<bool>()) {
        // The forfeit may also settle a duel whose other match is finished, so the refusal is
        // returned, not thrown, and the caller commits all of it.
        Settlement::Forfeit(w, match, "expired", PlayerActor(player), "submitted after its deadline");
        return {Result(w, player, match), ServiceError(DeadlinePassed, "the match's deadline has passed")};
    }
    // The hash is looked up among the logs of all matches and players. A duplicate leaves the
    // match playing, so the player can still submit another log before the deadline.
    auto dup = Prepared(w, "SELECT match_id FROM match_logs WHERE sha256 = $1", pqxx::binarystring(s.logSha));
    if (!dup.empty()) {
        WriteAudit(w, {PlayerActor(player),
                       "duplicate_log",
                       player,
                       tournament,
                       match,
                       {{"sameAs", dup[0][0].as<int64_t>()}, {"sha256", Crypto::Hex(s.logSha)}}});
        return {nlohmann::json(), ServiceError(DuplicateLog, "this input log was submitted before")};
    }
    // clock_timestamp() reads the clock at this statement, while now() would give the start of the
    // transaction and leave out time spent waiting for the lock. The state, the log and the job
    // commit together, so no worker can find a job without its log.
    Prepared0(w,
              "UPDATE matches SET state = 'submitted', submitted_at = clock_timestamp(), claimed_score = $2, "
              "log_sha256 = $3 "
              "WHERE id = $1",
              match, s.score, pqxx::binarystring(s.logSha));
    Prepared0(w, "INSERT INTO match_logs (match_id, sha256, bytes, log_gz) VALUES ($1, $2, $3, $4)", match,
              pqxx::binarystring(s.logSha), static_cast<int64_t>(s.logBytes), pqxx::binarystring(s.logGz));
    Prepared0(w, "INSERT INTO jobs (match_id) VALUES ($1)", match);
    WriteAudit(w, {PlayerActor(player),
                   "submit",
                   player,
                   tournament,
                   match,
                   {{"score", s.score}, {"logBytes", s.logBytes}, {"sha256", Crypto::Hex(s.logSha)}}});
    return {Result(w, player, match), std::nullopt, true};
}

void Matches::WakeWorkers(pqxx::transaction_base& t) {
    t.exec0("NOTIFY tessaroo_jobs");
}

// Asking twice gives the same answer, since an abandoned match is passed straight to Result. A
// submitted match is refused: its verdict is still to come, and Forfeit changes only joined and
// playing matches.
nlohmann::json Matches::Abandon(pqxx::work& w, int64_t player, int64_t match) {
    auto m = LockOwn(w, player, match, "state");
    const auto state = m[1].as<std::string>();
    if (state == "joined" || state == "playing")
        Settlement::Forfeit(w, match, "abandoned", PlayerActor(player), "the player left the match");
    else if (state != "abandoned")
        throw ServiceError(WrongState, "the match is " + state);
    return Result(w, player, match);
}

// Takes no lock and changes nothing, so it serves plain reads as well as the end of a changing
// transaction. The duel is a left join because matches of other formats have none.
nlohmann::json Matches::Result(pqxx::transaction_base& t, int64_t player, int64_t match) {
    auto r = Prepared(t,
                      "SELECT m.player_id, m.tournament_id, tr.format, m.state, m.result, m.claimed_score, "
                      "m.replayed_score, m.payout, "
                      "m.flags::text, m.entry_fee, m.duel_id, d.state, tr.name, m.seat FROM matches m JOIN "
                      "tournaments tr ON tr.id = m.tournament_id "
                      "LEFT JOIN duels d ON d.id = m.duel_id WHERE m.id = $1",
                      match);
    if (r.empty()) throw ServiceError(NotFound, "no such match");
    const auto& row = r[0];
    if (row[0].as<int64_t>() != player) throw ServiceError(Forbidden, "the match is another player's");
    // Only the code and message of each flag are passed on to the player; other keys in the stored
    // flag stay behind.
    nlohmann::json flags = nlohmann::json::array();
    for (const auto& f : nlohmann::json::parse(row[8].as<std::string>()))
        flags.push_back({{"code", f.value("code", "")}, {"message", f.value("message", "")}});
    const auto state = row[3].as<std::string>();
    const auto format = row[2].as<std::string>();
    // Where the match stands, in one word for the client.
    std::string status = state;
    if (state == "submitted") status = "verifying";
    // A stored result wins over the state: a rejected leaderboard match reads as forfeit. A
    // verified duel match without a result reads as waiting_for_opponent, and a flagged one simply
    // as flagged.
    if (!row[4].is_null())
        status = row[4].as<std::string>();
    else if (format == "head_to_head" &&
             (state == "verified" || state == "rejected" || state == "expired" || state == "abandoned"))
        status = state == "verified" ? "waiting_for_opponent" : state;
    nlohmann::json j = {{"match", match},
                        {"tournament", row[1].as<int64_t>()},
                        {"tournamentName", row[12].as<std::string>()},
                        {"format", format},
                        {"state", state},
                        {"status", status},
                        {"result", OptText(row[4])},
                        {"score", OptInt(row[5])},
                        {"verifiedScore", OptInt(row[6])},
                        {"payout", OptInt(row[7])},
                        {"entryFee", row[9].as<int64_t>()},
                        {"flags", flags}};
    if (!row[10].is_null()) {
        j["duel"] = row[10].as<int64_t>();
        j["duelState"] = row[11].as<std::string>();
        // The opponent is named once both are in; their score only once the duel is settled.
        auto o = Prepared(t,
                          "SELECT p.name, m.replayed_score, m.state, m.result FROM matches m JOIN players p "
                          "ON p.id = m.player_id "
                          "WHERE m.duel_id = $1 AND m.id <> $2",
                          row[10].as<int64_t>(), match);
        // No row means that nobody has taken seat 2 yet, and the opponent is then null.
        if (!o.empty()) {
            // Until the duel is settled the opponent's state reads as playing, even when they have
            // submitted or forfeited, so neither player learns early how the other fared.
            const bool settled = row[11].as<std::string>() == "settled";
            j["opponent"] = {{"name", o[0][0].as<std::string>()},
                             {"score", settled ? OptInt(o[0][1]) : nlohmann::json()},
                             {"state", settled ? o[0][2].as<std::string>() : std::string("playing")}};
        } else {
            j["opponent"] = nullptr;
        }
    }
    return j;
}

}  // namespace tess::server
