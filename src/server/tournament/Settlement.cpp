/*
 * Turns finished matches into results, payouts and ratings. ApplyVerdict, Decide and Forfeit each
 * change a match's state and then call Resolve, which picks what follows by format; for a duel
 * that is SettleDuel, which waits until both matches are final. Leaderboards are paid later, in
 * one go, by SettleLeaderboard once the tournament is closed. Methods guard against running twice
 * by testing the state under a row lock or in the update itself, and money moves only as ledger
 * transfers whose entries add up to zero. Everything runs in the caller's transaction, so state
 * and money commit together.
 */
#include "server/tournament/Settlement.h"

#include <map>
#include <vector>

#include "server/tournament/Audit.h"
#include "server/tournament/Ledger.h"
#include "server/tournament/Rating.h"
#include "server/tournament/ServiceError.h"

namespace tess::server {

using namespace protocol::errors;

namespace {

// The states in which a match's outcome can no longer change. Flagged is left out because Decide
// must still rule on it, and until then a duel stays unsettled.
bool Final(const std::string& state) {
    return state == "verified" || state == "rejected" || state == "expired" || state == "abandoned";
}

}  // namespace

bool Settlement::ApplyVerdict(pqxx::work& w, int64_t match, std::optional<int64_t> replayedScore, const nlohmann::json& flags,
                              const nlohmann::json& evidence, const std::string& actor) {
    // The lock and the state test let one verdict through: a second one for the same match finds
    // it no longer submitted and returns false.
    auto r = w.exec_params("SELECT state, player_id, tournament_id FROM matches WHERE id = $1 FOR UPDATE", match);
    if (r.empty() || r[0][0].as<std::string>() != "submitted") return false;
    // A single flag is enough to hold the match for Decide, whatever the replayed score says.
    const std::string state = flags.empty() ? "verified" : "flagged";
    // A missing score is passed as an empty string, which NULLIF turns into a database null.
    w.exec_params0("UPDATE matches SET state = $2, replayed_score = NULLIF($3, '')::integer, flags = $4::jsonb, evidence = $5::jsonb, "
                   "verified_at = now() WHERE id = $1",
                   match, state, replayedScore ? std::to_string(*replayedScore) : std::string(), flags.dump(), evidence.dump());
    WriteAudit(w, {actor, "verdict", r[0][1].as<int64_t>(), r[0][2].as<int64_t>(), match,
                   {{"state", state}, {"replayedScore", replayedScore ? nlohmann::json(*replayedScore) : nlohmann::json()},
                    {"flags", flags}}});
    // For a flagged match this changes nothing yet, since Resolve and SettleDuel act only on final
    // states.
    Resolve(w, match, actor);
    return true;
}

// Rules on a flagged match and nothing else: a match in another state, or one already decided,
// gives false. Approving makes it count like any verified match, and rejecting makes it a forfeit
// or, in a duel, a loss to a verified opponent.
bool Settlement::Decide(pqxx::work& w, int64_t match, bool approve, const std::string& actor, const std::string& note) {
    auto r = w.exec_params("SELECT state, player_id, tournament_id, replayed_score FROM matches WHERE id = $1 FOR UPDATE", match);
    if (r.empty() || r[0][0].as<std::string>() != "flagged") return false;
    // Rankings and duels compare replayed scores, so a match without one cannot be approved;
    // rejecting it still works.
    if (approve && r[0][3].is_null()) throw ServiceError(Conflict, "the match has no replayed score to approve; reject it");
    w.exec_params0("UPDATE matches SET state = $2, decided_by = $3, decided_at = now() WHERE id = $1", match,
                   approve ? "verified" : "rejected", actor);
    WriteAudit(w, {actor, approve ? "approve" : "reject", r[0][1].as<int64_t>(), r[0][2].as<int64_t>(), match, {{"note", note}}});
    Resolve(w, match, actor);
    return true;
}

void Settlement::Forfeit(pqxx::work& w, int64_t match, const std::string& state, const std::string& actor, const std::string& why) {
    // The state filter sits in the update itself, so a match that was submitted or forfeited in
    // the meantime matches no row and the call does nothing. The new state also serves as the
    // flag's code and the audit action.
    auto r = w.exec_params("UPDATE matches SET state = $2, flags = flags || jsonb_build_array(jsonb_build_object('code', $2::text, "
                           "'message', $3::text)) WHERE id = $1 AND state IN ('joined', 'playing') RETURNING player_id, tournament_id",
                           match, state, why);
    if (r.empty()) return;
    WriteAudit(w, {actor, state, r[0][0].as<int64_t>(), r[0][1].as<int64_t>(), match, {{"why", why}}});
    Resolve(w, match, actor);
}

// Must be called after the match's new state is written, as it reads that state back. The tests
// for a null result keep a result that is already there, so calling it again for a practice or
// leaderboard match changes nothing.
void Settlement::Resolve(pqxx::work& w, int64_t match, const std::string& actor) {
    auto r = w.exec_params("SELECT t.format, m.duel_id, m.state FROM matches m JOIN tournaments t ON t.id = m.tournament_id WHERE m.id = $1",
                           match);
    if (r.empty()) return;
    const auto format = r[0][0].as<std::string>();
    const auto state = r[0][2].as<std::string>();
    if (format == "practice") {
        if (Final(state)) w.exec_params0("UPDATE matches SET result = $2 WHERE id = $1 AND result IS NULL", match,
                                         state == "verified" ? "practice" : "forfeit");
    } else if (format == "leaderboard") {
        // A verified match is only marked as ranked here; its payout stays open until the
        // tournament is settled. A forfeit gets its payout of 0 at once.
        if (state == "verified") w.exec_params0("UPDATE matches SET result = 'ranked' WHERE id = $1 AND result IS NULL", match);
        else if (Final(state)) w.exec_params0("UPDATE matches SET result = 'forfeit', payout = 0 WHERE id = $1 AND result IS NULL", match);
    } else if (!r[0][1].is_null()) {
        // Either match of the duel can lead here, and the one that finishes last does the
        // settling.
        SettleDuel(w, r[0][1].as<int64_t>(), actor);
    }
}

void Settlement::SettleDuel(pqxx::work& w, int64_t duel, const std::string& actor) {
    // Two matches finishing at the same moment take turns on the duel's row. The second reads the
    // seats after the first has committed, sees both final and settles. Without the lock each
    // could find the other unfinished, and the duel would stay paired.
    auto d = w.exec_params("SELECT d.state, d.tournament_id, t.house_share_bp FROM duels d JOIN tournaments t ON t.id = d.tournament_id "
                           "WHERE d.id = $1 FOR UPDATE OF d",
                           duel);
    if (d.empty() || d[0][0].as<std::string>() != "paired") return;
    const auto tournament = d[0][1].as<int64_t>();
    const int64_t bp = d[0][2].as<int64_t>();
    struct Seat {
        int64_t match, player, fee;
        std::string state;
        std::optional<int64_t> score;
        double rating;
        int rated;
    };
    std::vector<Seat> seats;
    for (const auto& r : w.exec_params("SELECT m.id, m.player_id, m.entry_fee, m.state, m.replayed_score, p.rating, p.rated_matches "
                                       "FROM matches m JOIN players p ON p.id = m.player_id WHERE m.duel_id = $1 ORDER BY m.seat",
                                       duel)) {
        Seat s{r[0].as<int64_t>(), r[1].as<int64_t>(), r[2].as<int64_t>(), r[3].as<std::string>(), std::nullopt, r[5].as<double>(),
               r[6].as<int>()};
        // Only a verified match carries a score here, so an empty score means that this side
        // cannot win or tie.
        if (s.state == "verified" && !r[4].is_null()) s.score = r[4].as<int64_t>();
        seats.push_back(s);
    }
    if (seats.size() != 2 || !Final(seats[0].state) || !Final(seats[1].state)) return;

    // The pot less the house share goes to the higher verified score; a tie splits it (an odd coin goes
    // to the house); a match that was not verified loses to one that was; when neither was, the house
    // keeps the pot.
    const int64_t pot = seats[0].fee + seats[1].fee;
    // The share is in ten-thousandths and rounds down. Two fees of 50 at a share of 500 give a pot
    // of 100, a rake of 5 and a prize of 95.
    const int64_t rake = pot * bp / 10000;
    const int64_t prize = pot - rake;
    int64_t pay[2] = {0, 0};
    const char* result[2] = {"lost", "lost"};
    // Stays at -1 when neither match was verified, and the ratings are then left alone.
    double aResult = -1;
    if (seats[0].score && seats[1].score) {
        if (*seats[0].score == *seats[1].score) {
            // A prize of 95 pays 47 to each player, and the house gets 100 - 94 = 6: the rake of 5
            // and the odd coin.
            pay[0] = pay[1] = prize / 2;
            result[0] = result[1] = "tie";
            aResult = 0.5;
        } else {
            const int winner = *seats[0].score > *seats[1].score ? 0 : 1;
            pay[winner] = prize;
            result[winner] = "won";
            aResult = winner == 0 ? 1 : 0;
        }
    } else if (seats[0].score || seats[1].score) {
        const int winner = seats[0].score ? 0 : 1;
        pay[winner] = prize;
        result[winner] = "won";
        // A win over an unverified match is rated like any other win, so forfeiting costs rating
        // points as well as the fee.
        aResult = winner == 0 ? 1 : 0;
    }
    // A free duel moves no money and skips the ledger, but still gets its results, ratings and
    // audit row.
    if (pot > 0) {
        Ledger::Transfer t{"settle:duel:" + std::to_string(duel), "payout", actor, std::nullopt, tournament,
                           {{"duel", duel}, {"rake", rake}}, {}};
        // Amounts are summed by account, so each account has one entry in the transfer. For the
        // pot of 100 with a winner, the holds give 50 each, the wallet gets 95 and the house 5,
        // which adds up to zero.
        std::map<int64_t, int64_t> amounts;
        for (const auto& s : seats)
            if (s.fee > 0) amounts[Ledger::Account(w, Ledger::Kind::Hold, s.match)] -= s.fee;
        for (int i = 0; i < 2; ++i)
            if (pay[i] > 0) amounts[Ledger::Account(w, Ledger::Kind::Wallet, seats[i].player)] += pay[i];
        // The house takes whatever was not paid out, not just the rake, so the entries balance in
        // every case, including the one where neither match was verified and it keeps the whole
        // pot.
        const int64_t house = pot - pay[0] - pay[1];
        if (house > 0) amounts[Ledger::Account(w, Ledger::Kind::House)] += house;
        for (const auto& [account, amount] : amounts)
            if (amount != 0) t.entries.push_back({account, amount});
        if (!Ledger::Post(w, t)) return;  // settled before
    }
    for (int i = 0; i < 2; ++i)
        w.exec_params0("UPDATE matches SET result = $2, payout = $3 WHERE id = $1", seats[i].match, result[i], pay[i]);
    if (aResult >= 0) {
        // Both new ratings are worked out from the values read before either row is updated, so
        // the order of the two updates does not matter.
        const auto [a, b] = Rating::Update(seats[0].rating, seats[0].rated, seats[1].rating, seats[1].rated, aResult);
        w.exec_params0("UPDATE players SET rating = $2, rated_matches = rated_matches + 1 WHERE id = $1", seats[0].player, a);
        w.exec_params0("UPDATE players SET rating = $2, rated_matches = rated_matches + 1 WHERE id = $1", seats[1].player, b);
    }
    w.exec_params0("UPDATE duels SET state = 'settled', settled_at = now() WHERE id = $1", duel);
    WriteAudit(w, {actor, "settle_duel", {}, tournament, {},
                   {{"duel", duel}, {"pot", pot}, {"rake", rake}, {"payouts", {pay[0], pay[1]}},
                    {"matches", {seats[0].match, seats[1].match}}, {"results", {result[0], result[1]}}}});
}

bool Settlement::RefundDuel(pqxx::work& w, int64_t duel, const std::string& actor) {
    // The test for open and the change are one statement, so a duel that has been paired is not
    // refunded. While this transaction holds the row, Join's search skips it, and nobody can be
    // paired into a duel being refunded.
    auto d = w.exec_params("UPDATE duels SET state = 'refunded', settled_at = now() WHERE id = $1 AND state = 'open' RETURNING tournament_id",
                           duel);
    if (d.empty()) return false;
    auto m = w.exec_params1("SELECT id, player_id, entry_fee FROM matches WHERE duel_id = $1 AND seat = 1", duel);
    const auto match = m[0].as<int64_t>();
    const auto player = m[1].as<int64_t>();
    const auto fee = m[2].as<int64_t>();
    // Reverses the entry transfer, moving the whole fee from the match's hold back to the wallet
    // with no house share taken.
    if (fee > 0)
        Ledger::Post(w, {"refund:duel:" + std::to_string(duel), "refund", actor, match, d[0][0].as<int64_t>(), {{"duel", duel}},
                         {{Ledger::Account(w, Ledger::Kind::Hold, match), -fee}, {Ledger::Account(w, Ledger::Kind::Wallet, player), fee}}});
    w.exec_params0("UPDATE matches SET result = 'refunded', payout = $2 WHERE id = $1", match, fee);
    WriteAudit(w, {actor, "refund", player, d[0][0].as<int64_t>(), match, {{"duel", duel}, {"amount", fee}}});
    return true;
}

bool Settlement::SettleLeaderboard(pqxx::work& w, int64_t tournament, const std::string& actor) {
    // Only a closed tournament is settled, and the lock makes a second caller wait and then get
    // false. Formats other than leaderboard skip the prizes but are still marked as settled.
    auto t = w.exec_params("SELECT format, house_share_bp, prize_table::text FROM tournaments WHERE id = $1 AND state = 'closed' FOR UPDATE",
                           tournament);
    if (t.empty()) return false;
    nlohmann::json detail = nlohmann::json::object();
    if (t[0][0].as<std::string>() == "leaderboard") {
        const auto poolAccount = Ledger::Account(w, Ledger::Kind::Pool, tournament);
        const int64_t pool = Ledger::Balance(w, poolAccount);
        const int64_t rake = pool * t[0][1].as<int64_t>() / 10000;
        const int64_t net = pool - rake;
        const auto table = nlohmann::json::parse(t[0][2].as<std::string>()).get<std::vector<int64_t>>();
        // Best verified score per player, ranked; players tied share the prizes of the places they take.
        struct Best {
            int64_t player, match, score;
        };
        std::vector<Best> best;
        // DISTINCT ON keeps the first row of each player in this sort order: the highest replayed
        // score, then the one verified earliest, then the lowest id. A player with several
        // attempts therefore takes one place.
        for (const auto& r : w.exec_params(
                 "SELECT DISTINCT ON (player_id) player_id, id, replayed_score FROM matches WHERE tournament_id = $1 AND state = 'verified' "
                 "ORDER BY player_id, replayed_score DESC, verified_at, id",
                 tournament))
            best.push_back({r[0].as<int64_t>(), r[1].as<int64_t>(), r[2].as<int64_t>()});
        // Ordering equal scores by player id only makes the list repeatable; tied players get the
        // same rank and prize.
        std::sort(best.begin(), best.end(), [](const Best& a, const Best& b) { return a.score != b.score ? a.score > b.score : a.player < b.player; });
        std::map<int64_t, int64_t> pay;  // by player
        nlohmann::json ranks = nlohmann::json::array();
        // Each turn handles one group of equal scores, from i up to but not including j. With a
        // net of 900 and a table of 5000, 3000 and 2000, two players tied at the top share 8000,
        // which is 720, or 360 each. The next player has rank 3 and gets 180.
        for (size_t i = 0; i < best.size();) {
            size_t j = i;
            while (j < best.size() && best[j].score == best[i].score) ++j;
            int64_t shareBp = 0;
            // Places past the end of the table add nothing, so a group that reaches beyond it
            // shares only the prizes that exist.
            for (size_t k = i; k < j && k < table.size(); ++k) shareBp += table[k];
            const int64_t each = net * shareBp / 10000 / static_cast<int64_t>(j - i);
            for (size_t k = i; k < j; ++k) {
                pay[best[k].player] = each;
                ranks.push_back({{"rank", i + 1}, {"player", best[k].player}, {"score", best[k].score}, {"payout", each}});
                w.exec_params0("UPDATE matches SET payout = $2 WHERE id = $1", best[k].match, each);
            }
            i = j;
        }
        if (pool > 0) {
            // What the table does not give out (fewer players than places, rounding) goes to the house.
            Ledger::Transfer transfer{"settle:leaderboard:" + std::to_string(tournament), "payout", actor, std::nullopt, tournament,
                                      {{"rake", rake}}, {{poolAccount, -pool}}};
            int64_t paid = 0;
            for (const auto& [player, amount] : pay)
                if (amount > 0) {
                    transfer.entries.push_back({Ledger::Account(w, Ledger::Kind::Wallet, player), amount});
                    paid += amount;
                }
            // Taken from what was really paid: a pool of 1000 with a rake of 100 and the 900 above
            // paid out leaves 100. The pool ends at zero and the entries balance.
            if (pool - paid > 0) transfer.entries.push_back({Ledger::Account(w, Ledger::Kind::House), pool - paid});
            if (!Ledger::Post(w, transfer)) return false;
        }
        detail = {{"pool", pool}, {"rake", rake}, {"ranks", ranks}};
    }
    w.exec_params0("UPDATE tournaments SET state = 'settled', settled_at = now() WHERE id = $1", tournament);
    WriteAudit(w, {actor, "settle_tournament", {}, tournament, {}, detail});
    return true;
}

// Money from outside is booked against the Outside account, so the transfer still adds up to zero.
// The audit row is written only when Post reports that it posted, so a credit it turned down
// leaves no trace of having happened.
bool Settlement::Credit(pqxx::work& w, int64_t player, int64_t amount, const std::string& transferId, const std::string& actor) {
    if (amount <= 0) throw ServiceError(InvalidField, "the amount is positive");
    // Checked before the wallet is asked for, so an unknown player gets a plain refusal and no
    // ledger work is done.
    if (w.exec_params("SELECT 1 FROM players WHERE id = $1", player).empty()) throw ServiceError(NotFound, "no such player");
    const bool posted = Ledger::Post(w, {transferId, "deposit", actor, std::nullopt, std::nullopt, {{"player", player}},
                                         {{Ledger::Account(w, Ledger::Kind::Outside), -amount},
                                          {Ledger::Account(w, Ledger::Kind::Wallet, player), amount}}});
    if (posted) WriteAudit(w, {actor, "credit", player, {}, {}, {{"amount", amount}, {"transfer", transferId}}});
    return posted;
}

// The mirror of Credit: the wallet gives and Outside receives. The caller chooses the transfer id,
// and a false answer means that this call moved nothing.
bool Settlement::Payout(pqxx::work& w, int64_t player, int64_t amount, const std::string& transferId, const std::string& actor) {
    if (amount <= 0) throw ServiceError(InvalidField, "the amount is positive");
    if (w.exec_params("SELECT 1 FROM players WHERE id = $1", player).empty()) throw ServiceError(NotFound, "no such player");
    const bool posted = Ledger::Post(w, {transferId, "withdrawal", actor, std::nullopt, std::nullopt, {{"player", player}},
                                         {{Ledger::Account(w, Ledger::Kind::Wallet, player), -amount},
                                          {Ledger::Account(w, Ledger::Kind::Outside), amount}}});
    if (posted) WriteAudit(w, {actor, "payout", player, {}, {}, {{"amount", amount}, {"transfer", transferId}}});
    return posted;
}

// The balance after each row is added up from zero as the rows are read, so entries of 500, -50
// and 95 show 500, 450 and 545. That needs the whole history in time order: a limit or another
// sort order would make the balances wrong.
nlohmann::json Settlement::PlayerLedger(pqxx::transaction_base& t, int64_t player) {
    nlohmann::json rows = nlohmann::json::array();
    int64_t balance = 0;
    for (const auto& r : t.exec_params("SELECT tr.id, tr.kind, tr.created_at::text, e.amount, tr.match_id, tr.tournament_id FROM entries e "
                                       "JOIN accounts a ON a.id = e.account_id JOIN transfers tr ON tr.id = e.transfer_id "
                                       "WHERE a.kind = 'wallet' AND a.owner = $1 ORDER BY tr.created_at, tr.id",
                                       player)) {
        balance += r[3].as<int64_t>();
        rows.push_back({{"transfer", r[0].as<std::string>()}, {"kind", r[1].as<std::string>()}, {"at", r[2].as<std::string>()},
                        {"amount", r[3].as<int64_t>()}, {"balance", balance},
                        {"match", r[4].is_null() ? nlohmann::json() : nlohmann::json(r[4].as<int64_t>())},
                        {"tournament", r[5].is_null() ? nlohmann::json() : nlohmann::json(r[5].as<int64_t>())}});
    }
    return rows;
}

// Lists the matches that wait for Decide, lowest id first, with the claimed and replayed scores
// side by side. Where the replayed score is null, Decide can only reject.
nlohmann::json Settlement::Flagged(pqxx::transaction_base& t) {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& r : t.exec("SELECT m.id, m.player_id, p.name, m.tournament_id, m.claimed_score, m.replayed_score, m.flags::text, "
                                "m.evidence::text, m.submitted_at::text FROM matches m JOIN players p ON p.id = m.player_id "
                                "WHERE m.state = 'flagged' ORDER BY m.id"))
        rows.push_back({{"match", r[0].as<int64_t>()}, {"player", r[1].as<int64_t>()}, {"name", r[2].as<std::string>()},
                        {"tournament", r[3].as<int64_t>()},
                        {"claimedScore", r[4].is_null() ? nlohmann::json() : nlohmann::json(r[4].as<int64_t>())},
                        {"replayedScore", r[5].is_null() ? nlohmann::json() : nlohmann::json(r[5].as<int64_t>())},
                        {"flags", nlohmann::json::parse(r[6].as<std::string>())},
                        {"evidence", r[7].is_null() ? nlohmann::json() : nlohmann::json::parse(r[7].as<std::string>())},
                        {"submittedAt", r[8].is_null() ? nlohmann::json() : nlohmann::json(r[8].as<std::string>())}});
    return rows;
}

}  // namespace tess::server
