/*
 * Lists what is wrong with the stored books as readable lines, an empty list meaning nothing was
 * found. Problems takes the ledger's own audit first, then runs the queries of kRules in order and
 * turns each returned row into one line. A new check is one more entry in that table: a query
 * whose first column is the id, and a text that ends with the kind of thing in brackets. The
 * queries only read, so they can run inside the caller's transaction.
 */
#include "server/admin/BooksCheck.h"

#include "server/tournament/Ledger.h"

namespace tess::server {

namespace {

// The text must end in a space and the bracketed thing, since Problems cuts it apart by position.
// The id must not be null, since it is read as a string.
struct Rule {
    const char* query;  // one row per problem, its first column the thing's id
    const char* what;   // "<thing> <id> <what>"
};

// The sweep forfeits an overdue match within seconds while a worker runs; a minute past is stuck.
const Rule kRules[] = {
    {"SELECT id FROM jobs WHERE state = 'running' AND lease_expires IS NULL", "runs without a lease (job)"},
    {"SELECT m.id FROM matches m LEFT JOIN jobs j ON j.match_id = m.id WHERE m.state = 'submitted' AND j.id "
     "IS NULL",
     "was submitted but has no job (match)"},
    {"SELECT m.id FROM matches m JOIN jobs j ON j.match_id = m.id WHERE j.state = 'done' AND m.state = "
     "'submitted'",
     "has a finished job but no verdict (match)"},
    {"SELECT j.id FROM jobs j JOIN matches m ON m.id = j.match_id WHERE j.state <> 'done' AND m.state <> "
     "'submitted'",
     "is still open though its match has its verdict (job)"},
    {"SELECT m.id FROM matches m WHERE m.submitted_at IS NOT NULL AND NOT EXISTS (SELECT 1 FROM match_logs l "
     "WHERE l.match_id = m.id)",
     "was submitted but its log is not stored (match)"},
    {"SELECT match_id FROM audit_log WHERE action = 'verdict' AND match_id IS NOT NULL GROUP BY match_id "
     "HAVING count(*) > 1",
     "has more than one verdict (match)"},
    {"SELECT id FROM matches WHERE (state = 'joined' AND start_by < now() - interval '1 minute') "
     "OR (state = 'playing' AND deadline < now() - interval '1 minute')",
     "is past its time but not forfeit (match)"},
    {"SELECT m.id FROM matches m WHERE m.entry_fee > 0 AND NOT EXISTS (SELECT 1 FROM transfers t WHERE t.id "
     "= 'entry:' || m.id)",
     "has no entry-fee transfer (match)"},
    {"SELECT m.id FROM matches m JOIN entries e ON e.transfer_id = 'entry:' || m.id JOIN accounts a ON a.id "
     "= e.account_id "
     "AND a.kind = 'wallet' WHERE e.amount <> -m.entry_fee OR a.owner <> m.player_id",
     "was charged other than its entry fee from its player's wallet (match)"},
    {"SELECT d.id FROM duels d WHERE d.state = 'settled' AND (SELECT sum(entry_fee) FROM matches WHERE "
     "duel_id = d.id) > 0 "
     "AND NOT EXISTS (SELECT 1 FROM transfers t WHERE t.id = 'settle:duel:' || d.id)",
     "is settled without its settlement transfer (duel)"},
    {"SELECT d.id FROM duels d WHERE d.state = 'refunded' AND (SELECT sum(entry_fee) FROM matches WHERE "
     "duel_id = d.id) > 0 "
     "AND NOT EXISTS (SELECT 1 FROM transfers t WHERE t.id = 'refund:duel:' || d.id)",
     "is refunded without its refund transfer (duel)"},
    {"SELECT m.id FROM matches m JOIN duels d ON d.id = m.duel_id JOIN accounts a ON a.kind = 'hold' AND "
     "a.owner = m.id "
     "WHERE d.state IN ('settled', 'refunded') AND a.balance <> 0",
     "still holds coins though its duel is over (match)"},
    {"SELECT t.id FROM tournaments t JOIN accounts a ON a.kind = 'pool' AND a.owner = t.id WHERE t.state = "
     "'settled' AND a.balance <> 0",
     "is settled but its prize pool is not empty (tournament)"},
};

}  // namespace

std::vector<std::string> BooksCheck::Problems(pqxx::transaction_base& t) {
    auto problems = Ledger::Audit(t);
    for (const auto& rule : kRules) {
        const std::string what = rule.what;
        // For "runs without a lease (job)", open is 20 and the text is 26 long, so thing takes 3
        // characters from position 22: job. A row with id 7 then reads "job 7 runs without a
        // lease". The search runs from the end, so an earlier bracket in the text does no harm.
        const auto open = what.rfind(" (");
        const std::string thing = what.substr(open + 2, what.size() - open - 3);
        for (const auto& r : t.exec(rule.query))
            problems.push_back(thing + ' ' + r[0].as<std::string>() + ' ' + what.substr(0, open));
    }
    return problems;
}

}  // namespace tess::server
