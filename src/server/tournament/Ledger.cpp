/*
 * Keeps the coin accounts in PostgreSQL, with each movement stored as a transfer row and two or
 * more entries that add up to zero. Account finds or makes the ids that a caller puts in the
 * entries, and Post writes them. Nothing is committed here, so money moves together with whatever
 * else the caller's transaction changes. Audit recomputes the sums from the entries and reports
 * mismatches without changing anything.
 */
#include "server/tournament/Ledger.h"

#include <algorithm>

#include "server/store/Prepared.h"
#include "server/tournament/ServiceError.h"

namespace tess::server {

// These names are stored in accounts.kind, and the queries in Audit spell out three of them, so a
// renamed kind has to change there and in existing rows too.
const char* Ledger::Name(Kind kind) {
    switch (kind) {
    case Kind::Wallet: return "wallet";
    case Kind::Hold: return "hold";
    case Kind::Pool: return "pool";
    case Kind::House: return "house";
    case Kind::Outside: return "outside";
    }
    return "?";
}

int64_t Ledger::Account(pqxx::work& w, Kind kind, int64_t owner) {
    // The outer SELECT does not see the row that the INSERT adds, as both run on one snapshot. A
    // new account's id therefore comes through RETURNING, and an existing one's through the second
    // branch.
    auto r = Prepared(
        w,
        "WITH made AS (INSERT INTO accounts (kind, owner) VALUES ($1, $2) ON CONFLICT (kind, owner) DO "
        "NOTHING "
        "RETURNING id) SELECT id FROM made UNION ALL SELECT id FROM accounts WHERE kind = $1 AND owner = $2",
        Name(kind), owner);
    return r[0][0].as<int64_t>();
}

bool Ledger::Exists(pqxx::work& w, const std::string& id) {
    return !Prepared(w, "SELECT 1 FROM transfers WHERE id = $1", id).empty();
}

bool Ledger::Post(pqxx::work& w, const Transfer& t) {
    int64_t sum = 0;
    for (const auto& e : t.entries) sum += e.amount;
    // The size is tested too, since an empty list or a lone 0 also adds up to zero.
    if (sum != 0 || t.entries.size() < 2) throw std::logic_error("transfer " + t.id + " does not balance");
    // The id alone decides: a repeated id with other amounts still returns false, as the entries
    // are not compared. An absent match or tournament id becomes NULL through NULLIF.
    const auto inserted =
        Prepared(w,
                 "INSERT INTO transfers (id, kind, actor, match_id, tournament_id, memo) VALUES ($1, $2, $3, "
                 "NULLIF($4, '')::bigint, NULLIF($5, '')::bigint, $6::jsonb) "
                 "ON CONFLICT (id) DO NOTHING RETURNING id",
                 t.id, t.kind, t.actor, t.matchId ? pqxx::to_string(*t.matchId) : std::string(),
                 t.tournamentId ? pqxx::to_string(*t.tournamentId) : std::string(), t.memo.dump());
    if (inserted.empty()) return false;
    // In account order: concurrent transfers lock the accounts they touch in one order.
    auto entries = t.entries;
    // Without this, one transfer posting to accounts 3 and 7 and another posting to 7 and 3 could
    // each wait for a lock the other holds.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.account < b.account; });
    // No balance is read beforehand: a check constraint in the database refuses the write. The
    // caller has to roll back, which also removes the transfer row inserted above.
    try {
        for (const auto& e : entries)
            Prepared0(w, "INSERT INTO entries (transfer_id, account_id, amount) VALUES ($1, $2, $3)", t.id,
                      e.account, e.amount);
    } catch (const pqxx::check_violation&) {
        // The transaction is spoilt either way; the caller hears why.
        throw ServiceError(protocol::errors::InsufficientFunds, "not enough coins in the wallet");
    }
    return true;
}

int64_t Ledger::Balance(pqxx::work& w, int64_t account) {
    // Adds up the entries and does not read the cached accounts.balance; an account without
    // entries gives 0 through coalesce.
    return Prepared(w, "SELECT coalesce(sum(amount), 0) FROM entries WHERE account_id = $1", account)[0][0]
        .as<int64_t>();
}

std::vector<std::string> Ledger::Audit(pqxx::transaction_base& t) {
    std::vector<std::string> problems;
    // The LEFT JOIN keeps transfers that have no entries, which then show up with a count of 0.
    for (const auto& r : t.exec("SELECT t.id, coalesce(sum(e.amount), 0), count(e.*) FROM transfers t LEFT JOIN entries e "
                                "ON e.transfer_id = t.id GROUP BY t.id HAVING coalesce(sum(e.amount), 0) <> 0 OR count(e.*) < 2"))
        problems.push_back("transfer " + r[0].as<std::string>() + " sums to " + r[1].as<std::string>() + " over " +
                           r[2].as<std::string>() + " entries");
    // Accounts without entries are kept as well, and their cached balance must be 0.
    for (const auto& r : t.exec("SELECT a.id, a.kind, a.owner, a.balance, coalesce(s.total, 0) FROM accounts a LEFT JOIN "
                                "(SELECT account_id, sum(amount) AS total FROM entries GROUP BY account_id) s ON s.account_id = a.id "
                                "WHERE a.kind IN ('wallet', 'hold', 'pool') AND a.balance <> coalesce(s.total, 0)"))
        problems.push_back(r[1].as<std::string>() + " " + r[2].as<std::string>() + " caches " + r[3].as<std::string>() +
                           " but its entries sum to " + r[4].as<std::string>());
    // House and outside are left out, as they may go negative: a deposit of 500 can stand as +500
    // on a wallet and -500 on outside.
    for (const auto& r : t.exec("SELECT a.kind, a.owner, sum(e.amount) FROM accounts a JOIN entries e ON e.account_id = a.id "
                                "WHERE a.kind IN ('wallet', 'hold', 'pool') GROUP BY a.id HAVING sum(e.amount) < 0"))
        problems.push_back(r[0].as<std::string>() + " " + r[1].as<std::string>() + " is below zero: " + r[2].as<std::string>());
    // Reads the entries alone, so it can also reveal some whose transfer row is missing, which the
    // first query would not see.
    const auto total = t.exec("SELECT coalesce(sum(amount), 0) FROM entries")[0][0].as<int64_t>();
    if (total != 0) problems.push_back("all accounts together hold " + std::to_string(total) + ", not 0");
    return problems;
}

}  // namespace tess::server
