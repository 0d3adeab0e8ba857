// The messages as the server writes them: nulls where a value is not known yet, and answers of the wrong
// shape refused as a whole rather than read in part.
#include <gtest/gtest.h>

#include <limits>

#include "protocol/Decode.h"
#include "protocol/ErrorAnswer.h"
#include "protocol/Matches.h"
#include "protocol/Paths.h"
#include "protocol/Players.h"
#include "protocol/Tournaments.h"

namespace tess::protocol {
namespace {

using nlohmann::json;

// The MatchResult tests below copy this document and change fields, so that a refusal can be put
// down to the change. That holds only while the unchanged document decodes, which the first test
// checks. A field that becomes required must be added here too, or the refusals would pass for the
// wrong reason.
const json ResultDocument = json::parse(R"({"match": 7, "tournament": 2, "tournamentName": "Daily duel",
    "format": "head_to_head", "state": "verified", "status": "won", "result": "won", "score": 1620,
    "verifiedScore": 1620, "payout": 180, "entryFee": 100, "flags": [{"code": "c", "message": "m"}],
    "duel": 3, "duelState": "settled", "opponent": {"name": "Bob", "score": 1200, "state": "verified"}})");

TEST(MessagesTest, AResultDocumentReadsWithItsOpponentAndFlags) {
    const auto r = Decode<MatchResult>(ResultDocument);
    // A refused answer tests false and has no fields to read, so this check must end the test
    // before r is dereferenced.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, "won");
    EXPECT_EQ(r->payout, 180);
    ASSERT_TRUE(r->opponent);
    EXPECT_EQ(r->opponent->score, 1200);
    ASSERT_EQ(r->flags.size(), 1u);
    EXPECT_EQ(r->flags[0].message, "m");
    // Written back, it is the same document.
    EXPECT_EQ(json(*r), ResultDocument);
}

TEST(MessagesTest, NullsAndMissingOptionalFieldsReadAsNothing) {
    json joined = ResultDocument;
    for (const char* k : {"result", "score", "verifiedScore", "payout"}) joined[k] = nullptr;
    joined["opponent"] = nullptr;
    // Unlike the fields set to null above, this key is gone altogether; both forms must read as
    // nothing.
    joined.erase("duelState");
    const auto r = Decode<MatchResult>(joined);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->result);
    EXPECT_FALSE(r->score);
    EXPECT_FALSE(r->opponent);
    EXPECT_FALSE(r->duelState);
    EXPECT_EQ(r->duel, 3);
}

TEST(MessagesTest, AnswersOfTheWrongShapeAreRefused) {
    struct Case {
        const char* name;
        json document;
    };
    // Each copy has one defect, so the other fields can't be the cause of the refusal.
    json noMatch = ResultDocument;
    noMatch.erase("match");
    json textScore = ResultDocument;
    textScore["score"] = "1620";
    json badOpponent = ResultDocument;
    badOpponent["opponent"] = "Bob";
    const std::vector<Case> cases = {{"not an object", json::array()},
                                     {"no match id", noMatch},
                                     {"a score as text", textScore},
                                     {"an opponent as text", badOpponent}};
    for (const auto& c : cases) EXPECT_FALSE(Decode<MatchResult>(c.document)) << c.name;

    EXPECT_FALSE(Decode<Ticket>(json{{"match", 1}, {"ticket", "t"}, {"seed", -5}})) << "a negative seed";
    // The rules are refused for being text: a ticket with no rules at all reads, as the seed check
    // in the next test shows.
    EXPECT_FALSE(Decode<Ticket>(json{{"match", 1}, {"ticket", "t"}, {"seed", 5}, {"rules", "time=6"}}));
    EXPECT_FALSE(Decode<SessionAnswer>(json{{"player", 1}, {"name", "Ann"}})) << "no token";
    EXPECT_FALSE(Decode<TournamentList>(json{{"currency", "coins"}}));
}

// Whole-number fields take whole numbers that fit them, and nothing else: a fraction, or a number no
// such field holds, refuses the answer instead of being cast (which for 1e30 is undefined).
TEST(MessagesTest, NumbersThatAreNotWholeOrDoNotFitAreRefused) {
    // The last entry is held as an unsigned integer, not a double. It is whole and is refused for
    // its size alone: 9223372036854775808 is one above the largest signed 64-bit value.
    const std::vector<std::pair<const char*, json>> numbers = {
        {"1e30", 1e30},
        {"-1e30", -1e30},
        {"2^64 as a fraction", 18446744078446551615.0},
        {"a fraction", 1.5},
        {"NaN's stand-in, infinity", std::numeric_limits<double>::infinity()},
        {"2^63", json(uint64_t(1) << 63)},
    };
    for (const auto& [what, number] : numbers) {
        for (const char* key : {"match", "score", "payout", "entryFee", "duel"}) {
            // A fresh copy for each key keeps the bad number in one field at a time; six numbers
            // by five keys make thirty documents.
            json d = ResultDocument;
            d[key] = number;
            EXPECT_FALSE(Decode<MatchResult>(d)) << what << " as " << key;
        }
        EXPECT_FALSE(Decode<ScoreReport>(json{{"score", number}})) << what;
        EXPECT_FALSE(Decode<SessionAnswer>(json{{"player", number}, {"name", "Ann"}, {"token", "t"}}))
            << what;
        // A ticket may leave out the deadline, as the seed check below does, but one that is
        // present must be valid.
        EXPECT_FALSE(Decode<Ticket>(json{{"match", 1}, {"ticket", "t"}, {"seed", 5}, {"deadline", number}}))
            << what;
        EXPECT_FALSE(Decode<LeaderboardRow>(json{{"rank", number}, {"name", "Ann"}, {"score", 1}})) << what;
        // The first prize is good and the second bad: one wrong element refuses the whole
        // tournament.
        EXPECT_FALSE(Decode<Tournament>(json{{"id", 1},
                                             {"name", "T"},
                                             {"format", "practice"},
                                             {"entryFee", 0},
                                             {"prizeTable", json::array({5000, number})}}))
            << what;
    }
    // An int field takes what fits an int only.
    json me = {
        {"id", 1}, {"name", "Ann"}, {"balance", 0}, {"rating", 1500}, {"ratedMatches", int64_t(1) << 40}};
    // 2^40 is 1099511627776, which fits 64 bits but not a 32-bit int. Changing just that field to
    // 12 makes the answer read.
    EXPECT_FALSE(Decode<MeAnswer>(me));
    me["ratedMatches"] = 12;
    ASSERT_TRUE(Decode<MeAnswer>(me));
    EXPECT_EQ(Decode<MeAnswer>(me)->ratedMatches, 12);
    // A seed is any unsigned 64-bit number.
    const auto t = Decode<Ticket>(json{{"match", 1}, {"ticket", "t"}, {"seed", UINT64_MAX}});
    ASSERT_TRUE(t);
    // The value is 18446744073709551615; a signed 64-bit field can't hold it and a double would
    // round it to 2^64.
    EXPECT_EQ(t->seed, UINT64_MAX);
}

TEST(MessagesTest, TheErrorBodyReadsAsTheServerWritesIt) {
    const auto e =
        Decode<ErrorAnswer>(json::parse(R"({"error": {"code": "rate_limited", "message": "slow"}})"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "rate_limited");
    EXPECT_EQ(e->message, "slow");
    // The code must sit inside "error"; at the top level it is refused.
    EXPECT_FALSE(Decode<ErrorAnswer>(json::parse(R"({"code": "rate_limited"})")));
}

TEST(MessagesTest, OnlyDecidedStatusesAreFinal) {
    for (const char* s : {"won", "lost", "tie", "refunded", "ranked", "practice", "forfeit", "flagged"})
        EXPECT_TRUE(IsFinalStatus(s)) << s;
    for (const char* s : {"joined", "playing", "verifying", "waiting_for_opponent", ""})
        EXPECT_FALSE(IsFinalStatus(s)) << s;
}

TEST(MessagesTest, PathsAreTheDocumentedOnes) {
    // The expected paths are written out in full, so a change in how Paths builds them fails here.
    EXPECT_EQ(Paths::Join(4), "/v1/tournaments/4/join");
    EXPECT_EQ(Paths::Leaderboard(4, 10), "/v1/tournaments/4/leaderboard?limit=10");
    EXPECT_EQ(Paths::Submit(12), "/v1/matches/12/submit");
    EXPECT_EQ(Paths::Abandon(12), "/v1/matches/12/abandon");
}

}  // namespace
}  // namespace tess::protocol
