// The ledger and settlement against a real PostgreSQL: what the database refuses, what applies once,
// and how duels and leaderboards pay.
#include <gtest/gtest.h>

#include <thread>

#include "server/store/Database.h"
#include "server/store/Migrations.h"
#include "server/tournament/Crypto.h"
#include "server/tournament/Ledger.h"
#include "server/tournament/Matches.h"
#include "server/tournament/Players.h"
#include "server/tournament/ServiceError.h"
#include "server/tournament/Settlement.h"
#include "server/tournament/Tournaments.h"
#include "server/support/PgCluster.h"

using namespace tess::server;
using nlohmann::json;

namespace {

// Each test gets a database of its own, so counts over whole tables hold without filters. The
// helpers each run in a transaction of their own, and later helpers read what earlier ones
// committed.
class LedgerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Crypto::Init());
        db_ = std::make_unique<Database>(tess::test::SharedPgCluster().CreateDatabase(), 8);
        auto c = db_->Connect();
        Migrations::Apply(*c);
    }
    // Zero coins skips the credit altogether, so such a player leaves no row in transfers; a test
    // that counts transfers relies on this. The credit's transfer id is built from the name, so
    // give players with coins different names within one test.
    int64_t NewPlayer(const std::string& name, int64_t coins) {
        return db_->InTransaction([&](pqxx::work& w) {
            const auto id = Players::CreateGuest(w, name, "test").playerId;
            if (coins) Settlement::Credit(w, id, coins, "credit:" + name, "admin:test");
            return id;
        });
    }
    int64_t Balance(int64_t player) {
        return db_->InTransaction([&](pqxx::work& w) { return Ledger::Balance(w, Ledger::Account(w, Ledger::Kind::Wallet, player)); });
    }
    int64_t NewTournament(Tournaments::Spec spec) {
        return db_->InTransaction([&](pqxx::work& w) { return Tournaments::Create(w, spec, "admin:test"); });
    }
    // The key tells one join from another: a player who joins twice with different keys gets two
    // matches. Different players may use the same key.
    int64_t Join(int64_t player, int64_t tournament, const std::string& key) {
        return db_->InTransaction([&](pqxx::work& w) { return Matches::Join(w, player, tournament, key)["match"].template get<int64_t>(); });
    }
    // A match as if played, submitted and verified with `score`.
    void Verified(int64_t match, int64_t score) {
        // Takes a short cut past ticket and log by setting the submitted state in SQL. The claimed
        // score equals the verdict's score, and both steps share one transaction, so no other
        // connection sees the match submitted but undecided.
        db_->InTransaction([&](pqxx::work& w) {
            w.exec_params0("UPDATE matches SET state = 'submitted', issued_at = now(), submitted_at = now(), claimed_score = $2 WHERE id = $1",
                           match, score);
            ASSERT_TRUE(Settlement::ApplyVerdict(w, match, score, json::array(), json::object(), "worker:test"));
        });
    }
    // An empty list means the audit found nothing wrong. Most tests end with it, after their own
    // checks on balances.
    std::vector<std::string> Audit() {
        return db_->InTransaction([](pqxx::work& w) { return Ledger::Audit(w); });
    }
    // Gives the first column of the first row as text. No row and NULL both come back as an empty
    // string, so sums that may cover no rows are wrapped in coalesce by the caller.
    std::string Sql(const std::string& q) {
        return db_->InTransaction([&](pqxx::work& w) {
            auto r = w.exec(q);
            return r.empty() || r[0][0].is_null() ? std::string() : r[0][0].as<std::string>();
        });
    }
    std::unique_ptr<Database> db_;
};

TEST_F(LedgerTest, EntriesTransfersAndTheAuditLogAreNeverChangedOrRemoved) {
    NewPlayer("Ann", 100);
    // Every statement runs in its own transaction because PostgreSQL refuses further work in one
    // that has failed; sharing one would make the later statements fail for the wrong reason.
    for (const std::string sql : {"UPDATE entries SET amount = amount * 2", "DELETE FROM entries", "UPDATE transfers SET kind = 'x'",
                                  "DELETE FROM transfers", "TRUNCATE entries CASCADE", "TRUNCATE transfers CASCADE",
                                  "UPDATE audit_log SET actor = 'someone else'", "DELETE FROM audit_log"}) {
        EXPECT_THROW(db_->InTransaction([&](pqxx::work& w) { w.exec(sql); }), pqxx::sql_error) << sql;
    }
    // The credit of 100 is still there once: a doubled amount would give 200, and a deleted or
    // truncated table an empty string.
    EXPECT_EQ(Sql("SELECT sum(amount) FROM entries WHERE amount > 0"), "100");
    EXPECT_TRUE(Audit().empty());
}

TEST_F(LedgerTest, AnUnbalancedTransferIsRefusedAtCommit) {
    const auto ann = NewPlayer("Ann", 0);
    // The whole transaction stands inside the expectation because the refusal may come as late as
    // the commit, after both inserts have gone through.
    EXPECT_THROW(db_->InTransaction([&](pqxx::work& w) {
        const auto wallet = Ledger::Account(w, Ledger::Kind::Wallet, ann);
        w.exec0("INSERT INTO transfers (id, kind, actor) VALUES ('free-money', 'deposit', 'someone')");
        // One entry of 1000 with no entry of -1000 against it, so the transfer does not add up to
        // zero.
        w.exec_params0("INSERT INTO entries (transfer_id, account_id, amount) VALUES ('free-money', $1, 1000)", wallet);
    }),
                 pqxx::sql_error);
    EXPECT_EQ(Balance(ann), 0);
    // The rollback takes the transfer's row along with its entry. Zero is exact because Ann was
    // created without coins and so without a credit.
    EXPECT_EQ(Sql("SELECT count(*) FROM transfers"), "0");
}

TEST_F(LedgerTest, ATransferIdAppliesOnce) {
    const auto ann = NewPlayer("Ann", 0);
    // The first call returns true and the two repeats return false without throwing, so the
    // balance ends at 70 and not 210.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(db_->InTransaction([&](pqxx::work& w) { return Settlement::Credit(w, ann, 70, "psp-123", "admin:test"); }), i == 0);
    EXPECT_EQ(Balance(ann), 70);
    // 71 is one more than the wallet holds. The next line pays out 70 under the same id, which
    // shows that a refused transfer does not use its id up.
    EXPECT_THROW(db_->InTransaction([&](pqxx::work& w) { Settlement::Payout(w, ann, 71, "out-1", "admin:test"); }), ServiceError);
    EXPECT_TRUE(db_->InTransaction([&](pqxx::work& w) { return Settlement::Payout(w, ann, 70, "out-1", "admin:test"); }));
    EXPECT_EQ(Balance(ann), 0);
    EXPECT_TRUE(Audit().empty());
}

TEST_F(LedgerTest, ConcurrentJoinsNeverTakeAWalletBelowZero) {
    // 250 coins pay for two entries of 100 and leave 50, so of eight simultaneous joins two must
    // succeed and six be refused.
    const auto ann = NewPlayer("Ann", 250);
    Tournaments::Spec spec;
    spec.name = "Duel";
    spec.format = "head_to_head";
    spec.entryFee = 100;
    const auto t = NewTournament(spec);
    std::atomic<int> joined{0}, refused{0};
    std::vector<std::thread> threads;
    // The keys differ from thread to thread, so each join is a new entry that has to be paid for,
    // not a repeat of another.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            try {
                Join(ann, t, "key-" + std::to_string(i));
                ++joined;
            } catch (const ServiceError& e) {
                // Other error codes are not counted, so a join refused for a different reason
                // leaves the total short of six and fails the test.
                if (e.Code().code == "insufficient_funds") ++refused;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(joined, 2);
    EXPECT_EQ(refused, 6);
    EXPECT_EQ(Balance(ann), 50);
    // A refused join must leave no match row behind.
    EXPECT_EQ(Sql("SELECT count(*) FROM matches"), "2");
    EXPECT_TRUE(Audit().empty());
}

TEST_F(LedgerTest, OpponentsArePairedByClosestRatingAndNeverWithThemselves) {
    // The fee is left at its default and the players hold no coins, so these joins also depend on
    // entry being free by default.
    Tournaments::Spec spec;
    spec.name = "Duel";
    spec.format = "head_to_head";
    const auto t = NewTournament(spec);
    const auto a = NewPlayer("Ann", 0), b = NewPlayer("Bob", 0), c = NewPlayer("Cy", 0);
    const auto ma = Join(a, t, "1");
    const auto ma2 = Join(a, t, "2");  // Ann again: her own entry is no opponent
    const auto mb = Join(b, t, "1");   // Bob meets one of Ann's
    const auto mc = Join(c, t, "1");   // Cy: only Ann is waiting
    auto duel = [&](int64_t m) { return Sql("SELECT duel_id FROM matches WHERE id = " + std::to_string(m)); };
    EXPECT_NE(duel(ma), duel(ma2));
    // Both of Ann's entries carry the same rating, so Bob may land in either duel. Cy must then
    // get the other one, which the check on their two duels below confirms.
    EXPECT_TRUE(duel(mb) == duel(ma) || duel(mb) == duel(ma2));
    EXPECT_TRUE(duel(mc) == duel(ma) || duel(mc) == duel(ma2));
    EXPECT_NE(duel(mb), duel(mc));
    // Both sides of a duel play the same seed.
    EXPECT_EQ(Sql("SELECT count(DISTINCT seed) FROM matches WHERE duel_id = " + duel(mb)), "1");

    // Ratings far apart wait for a closer opponent; of two waiting, the closer rating is chosen.
    db_->InTransaction([&](pqxx::work& w) {
        // Ann and Bob are now 300 apart, too far to be paired at once. Cy at 1750 is 50 from Bob
        // and 250 from Ann, so he should join Bob although Ann has waited longer.
        w.exec_params0("UPDATE players SET rating = 1500 WHERE id = $1", a);
        w.exec_params0("UPDATE players SET rating = 1800 WHERE id = $1", b);
        w.exec_params0("UPDATE players SET rating = 1750 WHERE id = $1", c);
    });
    const auto t2 = NewTournament(spec);
    const auto annWaits = Join(a, t2, "x");
    const auto bobWaits = Join(b, t2, "x");
    EXPECT_NE(duel(annWaits), duel(bobWaits));
    EXPECT_EQ(duel(Join(c, t2, "x")), duel(bobWaits));
}

TEST_F(LedgerTest, TwoPlayersJoiningAtOnceMeetEachOther) {
    Tournaments::Spec spec;
    spec.name = "Duel";
    spec.format = "head_to_head";
    const auto t = NewTournament(spec);
    std::vector<int64_t> players;
    for (int i = 0; i < 8; ++i) players.push_back(NewPlayer("P" + std::to_string(i), 0));
    // Pairs join at the same moment, round after round: each pair must meet, not open two duels.
    for (int round = 0; round < 4; ++round) {
        // A starting gate: each thread counts itself in and spins until both have arrived, so that
        // the two joins overlap as closely as possible.
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int k = 0; k < 2; ++k)
            threads.emplace_back([&, k] {
                ++ready;
                while (ready < 2) std::this_thread::yield();
                // Each round uses two new players: round 2, for example, takes players 4 and 5.
                Join(players[round * 2 + k], t, "r" + std::to_string(round));
            });
        for (auto& th : threads) th.join();
    }
    // Eight joins make four full duels. A pair that missed each other would show up here as open
    // duels and below as a count above four.
    EXPECT_EQ(Sql("SELECT count(*) FROM duels WHERE state = 'open'"), "0");
    EXPECT_EQ(Sql("SELECT count(*) FROM duels"), "4");
}

TEST_F(LedgerTest, DuelsPayTheWinnerSplitTiesAndRefundTheUnmatched) {
    Tournaments::Spec spec;
    spec.name = "Duel";
    spec.format = "head_to_head";
    spec.entryFee = 5;
    // 1000 basis points are a tenth, so a pot of 10 gives the house 1.
    spec.houseShareBp = 1000;
    // A window of one second lets the test wait it out further down.
    spec.pairingWindowSeconds = 1;
    const auto t = NewTournament(spec);
    // Ann can pay for three entries of 5 and Bob for two, exactly what the three parts of this
    // test use.
    const auto a = NewPlayer("Ann", 15), b = NewPlayer("Bob", 10);
    const auto ma = Join(a, t, "1"), mb = Join(b, t, "1");
    Verified(ma, 300);
    EXPECT_EQ(Balance(a), 10) << "nothing is paid until both are decided";
    Verified(mb, 300);
    // Pot 10, house 1, the prize of 9 split: 4 each and the odd coin to the house.
    EXPECT_EQ(Balance(a), 14);
    // Bob had 10, paid 5 and got 4 back.
    EXPECT_EQ(Balance(b), 9);
    // The house holds its share of 1 and the odd coin of 1.
    EXPECT_EQ(Sql("SELECT sum(e.amount) FROM entries e JOIN accounts x ON x.id = e.account_id WHERE x.kind = 'house'"), "2");
    EXPECT_EQ(Sql("SELECT result FROM matches WHERE id = " + std::to_string(ma)), "tie");
    // Settling again pays nothing more.
    db_->InTransaction([&](pqxx::work& w) { Settlement::Resolve(w, ma, "worker:again"); });
    EXPECT_EQ(Balance(a), 14);

    // A forfeit loses to a verified score.
    const auto ma2 = Join(a, t, "2"), mb2 = Join(b, t, "2");
    db_->InTransaction([&](pqxx::work& w) { Matches::Abandon(w, a, ma2); });
    Verified(mb2, 10);
    // Ann had 14 and paid 5 for the match she gave up.
    EXPECT_EQ(Balance(a), 9);
    // Bob paid 5 out of 9, then won the pot of 10 less the house's 1. His low score of 10 is
    // enough against a forfeit.
    EXPECT_EQ(Balance(b), 4 + 9);

    // Nobody comes within the window: refunded by the sweep.
    const auto lonely = Join(a, t, "3");
    EXPECT_EQ(Balance(a), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const auto counts = Settlement::Sweep(*db_, "worker:test");
    EXPECT_EQ(counts.refunded, 1);
    // The whole fee of 5 comes back, with no share kept by the house.
    EXPECT_EQ(Balance(a), 9);
    EXPECT_EQ(Sql("SELECT result FROM matches WHERE id = " + std::to_string(lonely)), "refunded");
    EXPECT_EQ(Settlement::Sweep(*db_, "worker:test").refunded, 0);
    // Every duel is decided or refunded by now, so no entry fee may remain on hold.
    EXPECT_EQ(Sql("SELECT coalesce(sum(balance), 0) FROM accounts WHERE kind = 'hold'"), "0");
    EXPECT_TRUE(Audit().empty());
}

TEST_F(LedgerTest, ALeaderboardPaysByRankAtTheCloseAndTiedPlayersShare) {
    Tournaments::Spec spec;
    spec.name = "Daily";
    spec.format = "leaderboard";
    spec.entryFee = 100;
    spec.houseShareBp = 1000;
    // Shares in basis points of what is left after the house's part: of 450 coins they are 225,
    // 135 and 90.
    spec.prizeTable = {5000, 3000, 2000};
    spec.seedPolicy = "shared";
    spec.maxAttempts = 2;
    const auto t = NewTournament(spec);
    std::vector<int64_t> players;
    for (const char* name : {"P1", "P2", "P3", "P4"}) players.push_back(NewPlayer(name, 300));
    const int64_t scores[] = {500, 300, 300, 100};
    for (size_t i = 0; i < players.size(); ++i) Verified(Join(players[i], t, "a"), scores[i]);
    // P4 tries again and does better, but not well enough; a third attempt is refused.
    Verified(Join(players[3], t, "b"), 200);
    // This is refused by the limit of two attempts, not for lack of coins: P4 still has 100, the
    // price of one entry.
    EXPECT_THROW(Join(players[3], t, "c"), ServiceError);
    EXPECT_EQ(Sql("SELECT count(DISTINCT seed) FROM matches"), "1") << "one shared seed";

    const auto board = db_->InTransaction([&](pqxx::work& w) { return Tournaments::Leaderboard(w, t, 10, players[1]); });
    // Five matches were played but four rows come back, since a player is listed once, with the
    // better attempt. P4 therefore shows 200 below, not 100.
    ASSERT_EQ(board["top"].size(), 4u);
    // The two scores of 300 share rank 2.
    EXPECT_EQ(board["top"][1]["rank"], 2);
    EXPECT_EQ(board["top"][2]["rank"], 2);
    EXPECT_EQ(board["top"][3]["score"], 200);
    EXPECT_EQ(board["me"]["rank"], 2);

    EXPECT_EQ(Settlement::Sweep(*db_, "worker:test").settled, 0) << "open tournaments are not settled";
    db_->InTransaction([&](pqxx::work& w) { Tournaments::Close(w, t, "admin:test"); });
    EXPECT_EQ(Settlement::Sweep(*db_, "worker:test").settled, 1);
    // Pool 500, house 50, 450 to share: 225 for the first, (135 + 90) / 2 = 112 each for the two tied
    // seconds; the last place wins nothing; the rest (1) goes to the house.
    EXPECT_EQ(Balance(players[0]), 200 + 225);
    EXPECT_EQ(Balance(players[1]), 200 + 112);
    EXPECT_EQ(Balance(players[2]), 200 + 112);
    // P4 paid for two attempts, and fourth place lies beyond the three prizes.
    EXPECT_EQ(Balance(players[3]), 100);
    EXPECT_EQ(Sql("SELECT coalesce(sum(balance), 0) FROM accounts WHERE kind = 'pool'"), "0");
    EXPECT_EQ(Settlement::Sweep(*db_, "worker:test").settled, 0);
    // One transfer pays all the winners together, and the second sweep has added none.
    EXPECT_EQ(Sql("SELECT count(*) FROM transfers WHERE kind = 'payout'"), "1");
    EXPECT_TRUE(Audit().empty());
}

}  // namespace
