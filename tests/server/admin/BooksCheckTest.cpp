// `admin check` against real books: sound books have no problem, and each kind of damage a crash or a
// fault could leave is named.
#include <gtest/gtest.h>

#include "server/admin/BooksCheck.h"
#include "server/store/Database.h"
#include "server/store/Migrations.h"
#include "server/support/PgCluster.h"
#include "server/tournament/Crypto.h"
#include "server/tournament/Matches.h"
#include "server/tournament/Players.h"
#include "server/tournament/Settlement.h"
#include "server/tournament/Tournaments.h"

using namespace tess::server;
using nlohmann::json;

namespace {

// Builds a small, sound set of books in a fresh database, then checks that BooksCheck::Problems
// finds nothing in it and that one SQL edit per case makes a matching problem appear. SoundBooks
// makes the state and returns the database with the ids of its player, tournament and two matches;
// Problems runs the check in a transaction of its own. Each damage case writes those ids into its
// SQL and expected text, and starts from newly made books so that one edit cannot show up in
// another case's result.
struct Books {
    std::unique_ptr<Database> db;
    int64_t player = 0, tournament = 0, joined = 0, verified = 0;
};

// A player with 1000 coins in a paid leaderboard: one match verified, one joined and not started.
Books SoundBooks() {
    Books b;
    b.db = std::make_unique<Database>(tess::test::SharedPgCluster().CreateDatabase(), 2);
    auto c = b.db->Connect();
    Migrations::Apply(*c);
    b.db->InTransaction([&](pqxx::work& w) {
        b.player = Players::CreateGuest(w, "Ann", "test").playerId;
        Settlement::Credit(w, b.player, 1000, "credit:ann", "admin:test");
        Tournaments::Spec spec;
        spec.name = "Daily";
        spec.format = "leaderboard";
        spec.entryFee = 10;
        spec.prizeTable = {10000};
        spec.maxAttempts = 5;
        b.tournament = Tournaments::Create(w, spec, "admin:test");
        // The two joins need different client keys: a repeated key is answered with the match it
        // already made, and verified and joined would then be the same match.
        b.verified = Matches::Join(w, b.player, b.tournament, "one")["match"].get<int64_t>();
        b.joined = Matches::Join(w, b.player, b.tournament, "two")["match"].get<int64_t>();
        // The match is put in its submitted state by SQL, so the rows a submission leaves behind,
        // a stored log and a finished job, have to be written by hand below. Without the log row
        // the books would already hold one of the damages tested for.
        w.exec_params0(
            "UPDATE matches SET state = 'submitted', issued_at = now(), submitted_at = now(), claimed_score "
            "= 5 WHERE id = $1",
            b.verified);
        w.exec_params0(
            "INSERT INTO match_logs (match_id, sha256, bytes, log_gz) VALUES ($1, '\\x01', 1, '\\x00')",
            b.verified);
        w.exec_params0("INSERT INTO jobs (match_id, state) VALUES ($1, 'done')", b.verified);
        Settlement::ApplyVerdict(w, b.verified, 5, json::array(), json::object(), "worker:test");
    });
    return b;
}

std::vector<std::string> Problems(Books& b) {
    return b.db->InTransaction([](pqxx::work& w) { return BooksCheck::Problems(w); });
}

TEST(BooksCheckTest, SoundBooksHaveNoProblem) {
    auto b = SoundBooks();
    EXPECT_EQ(Problems(b), std::vector<std::string>{});
}

TEST(BooksCheckTest, EachKindOfDamageIsNamed) {
    struct Case {
        const char* damage;
        std::string sql;  // $J: the joined match, $V: the verified one, $P: the player, $T: the tournament
        std::string expected;
    };
    const Case cases[] = {
        {"a match charged an entry fee without its transfer",
         "INSERT INTO matches (player_id, tournament_id, client_key, seed, rules, entry_fee, start_by) "
         "VALUES ($P, $T, 'three', 1, '{}', 10, now() + interval '10 minutes')",
         "has no entry-fee transfer"},
        {"a second verdict for one match",
         "INSERT INTO audit_log (actor, action, match_id) VALUES ('worker:x', 'verdict', $V)",
         "match $V has more than one verdict"},
        {"a match left playing past its deadline",
         "UPDATE matches SET state = 'playing', issued_at = now() - interval '2 hours', deadline = now() - "
         "interval '1 hour' WHERE id = $J",
         "match $J is past its time but not forfeit"},
        {"a submission whose log is not stored", "DELETE FROM match_logs WHERE match_id = $V",
         "match $V was submitted but its log is not stored"},
        {"a job left open for a match with its verdict",
         "UPDATE jobs SET state = 'queued' WHERE match_id = $V",
         "is still open though its match has its verdict"},
        {"a finished job whose match has no verdict", "UPDATE matches SET state = 'submitted' WHERE id = $V",
         "match $V has a finished job but no verdict"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        auto b = SoundBooks();
        // Replaces every placeholder, a two-character key, with its id. With a verified match of
        // id 1, "match $V has" becomes "match 1 has". The inserted text is digits only, so the
        // search for a key always comes to an end.
        auto fill = [&](std::string s) {
            for (const auto& [key, value] :
                 {std::pair{"$J", b.joined}, {"$V", b.verified}, {"$P", b.player}, {"$T", b.tournament}})
                for (size_t at; (at = s.find(key)) != std::string::npos;)
                    s.replace(at, 2, std::to_string(value));
            return s;
        };
        // The damage is committed here, before Problems opens its own transaction to look for it.
        b.db->InTransaction([&](pqxx::work& w) { w.exec0(fill(c.sql)); });
        const auto problems = Problems(b);
        const auto expected = fill(c.expected);
        bool named = false;
        // A fragment found in one problem is enough, so further problems caused by the same edit
        // do not fail the case.
        for (const auto& p : problems) named = named || p.find(expected) != std::string::npos;
        EXPECT_TRUE(named) << "expected a problem with \"" << expected << "\"; got " << json(problems).dump();
    }
}

}  // namespace
