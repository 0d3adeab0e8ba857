#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

namespace tess::server {

// Deciding matches and paying for them. Every payment is one transfer whose id names what it settles,
// written in the transaction that records the decision, so a match is settled once however often a
// verdict, a sweep or an operator's decision is retried.
class Settlement {
public:
    // A verifier's verdict on a submitted match: its replayed score and flags (empty: verified). False
    // when the match was judged already (nothing changes).
    static bool ApplyVerdict(pqxx::work& w, int64_t match, std::optional<int64_t> replayedScore, const nlohmann::json& flags,
                             const nlohmann::json& evidence, const std::string& actor);
    // The operator's decision on a flagged match; false when the match is not flagged.
    static bool Decide(pqxx::work& w, int64_t match, bool approve, const std::string& actor, const std::string& note);
    // A match that will never be verified (expired, abandoned): forfeit, and settled if that was the last.
    static void Forfeit(pqxx::work& w, int64_t match, const std::string& state, const std::string& actor, const std::string& why);
    // Pays out what became payable for this match (its duel, nothing for a leaderboard until the close).
    static void Resolve(pqxx::work& w, int64_t match, const std::string& actor);
    // Forfeits matches past their time, refunds unmatched duels, closes and settles tournaments that are
    // due. Each item is its own transaction; returns how many changed.
    struct SweepCounts {
        int expired = 0, refunded = 0, closed = 0, settled = 0;
    };
    template <class Db>
    static SweepCounts Sweep(Db& db, const std::string& actor);
    static bool SettleLeaderboard(pqxx::work& w, int64_t tournament, const std::string& actor);
    static bool RefundDuel(pqxx::work& w, int64_t duel, const std::string& actor);

    // The operator's money moves (stand-ins for a payment provider): false when the id was used already.
    static bool Credit(pqxx::work& w, int64_t player, int64_t amount, const std::string& transferId, const std::string& actor);
    static bool Payout(pqxx::work& w, int64_t player, int64_t amount, const std::string& transferId, const std::string& actor);
    static nlohmann::json PlayerLedger(pqxx::transaction_base& t, int64_t player);
    static nlohmann::json Flagged(pqxx::transaction_base& t);

private:
    static void SettleDuel(pqxx::work& w, int64_t duel, const std::string& actor);
};

template <class Db>
Settlement::SweepCounts Settlement::Sweep(Db& db, const std::string& actor) {
    SweepCounts counts;
    // Matches past their time.
    for (;;) {
        const bool more = db.InTransaction([&](pqxx::work& w) {
            auto r = w.exec("SELECT id, state FROM matches WHERE (state = 'joined' AND start_by < now()) OR "
                            "(state = 'playing' AND deadline < now()) ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED");
            if (r.empty()) return false;
            Forfeit(w, r[0][0].as<int64_t>(), "expired", actor,
                    r[0][1].as<std::string>() == "joined" ? "not started in time" : "not submitted before its deadline");
            return true;
        });
        if (!more) break;
        ++counts.expired;
    }
    // Duels nobody joined within the window, or whose tournament closed.
    for (;;) {
        const bool more = db.InTransaction([&](pqxx::work& w) {
            auto r = w.exec("SELECT d.id FROM duels d JOIN tournaments t ON t.id = d.tournament_id WHERE d.state = 'open' AND "
                            "(d.created_at < now() - t.pairing_window OR t.state <> 'open' OR t.closes_at < now()) "
                            "ORDER BY d.id LIMIT 1 FOR UPDATE OF d SKIP LOCKED");
            if (r.empty()) return false;
            return RefundDuel(w, r[0][0].as<int64_t>(), actor);
        });
        if (!more) break;
        ++counts.refunded;
    }
    counts.closed += db.InTransaction([&](pqxx::work& w) {
        return static_cast<int>(w.exec("UPDATE tournaments SET state = 'closed' WHERE state = 'open' AND closes_at < now() RETURNING id").size());
    });
    for (;;) {
        const bool more = db.InTransaction([&](pqxx::work& w) {
            auto r = w.exec("SELECT t.id FROM tournaments t WHERE t.state = 'closed' AND NOT EXISTS (SELECT 1 FROM matches m WHERE "
                            "m.tournament_id = t.id AND m.state IN ('joined', 'playing', 'submitted', 'flagged')) "
                            "AND NOT EXISTS (SELECT 1 FROM duels d WHERE d.tournament_id = t.id AND d.state IN ('open', 'paired')) "
                            "ORDER BY t.id LIMIT 1 FOR UPDATE SKIP LOCKED");
            if (r.empty()) return false;
            return SettleLeaderboard(w, r[0][0].as<int64_t>(), actor);
        });
        if (!more) break;
        ++counts.settled;
    }
    return counts;
}

}  // namespace tess::server
