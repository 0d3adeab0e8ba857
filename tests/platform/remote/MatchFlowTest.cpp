// Joining, the match on the ticket's seed, running scores, and the results as the server decides them.
#include "RemotePlatformFixture.h"

#include "platform/remote/LogPacking.h"
#include "platform/sdk/LocalTournamentPlatform.h"

namespace tess::test {
namespace {

using F = FakeHttpClient;
using nlohmann::json;

TEST_F(RemotePlatformTest, JoiningShowsTheCostThenPlaysTheTicketAtOnce) {
    // Ann starts with 1000 coins and tournament 1 costs 100. Choosing the tournament only fills
    // the joining screen: the game's delegate hears nothing until ConfirmJoin, so a player can
    // still turn back without a match having begun.
    const auto token = SignedIn("Ann", 1000);
    Open();
    Frames(2);
    platform->SelectTournament(1);
    EXPECT_EQ(shown->screen, "joining");
    EXPECT_EQ(shown->joining.tournament.entryFee, 100);
    EXPECT_EQ(shown->joining.balance, 1000);
    EXPECT_TRUE(shown->joining.canAfford);
    EXPECT_TRUE(calls.empty());

    platform->ConfirmJoin();
    Frames(2);
    // The game hears the ticket before the match begins, so its input log names the match.
    ASSERT_EQ(calls.size(), 2u);
    // The fake server numbers its matches from 100, so this first one has the seed 9000 + 100 * 7
    // = 9700. The order of the two calls matters as much as their content.
    EXPECT_EQ(calls[0], "ticket:100:" + std::to_string(FakeTournamentServer::SeedOf(100)));
    EXPECT_EQ(calls[1], "begin:Daily duel");
    EXPECT_TRUE(platform->MatchInProgress());
    EXPECT_EQ(platform->MatchRules(), (TournamentPlatform::Rules{{"time", "30"}}));
    EXPECT_EQ(shown->screen, "none");
    // The fee is taken on the server when the join is carried out: 1000 - 100 = 900.
    EXPECT_EQ(server.Balance(token), 900);
    EXPECT_EQ(platform->ControlState()["matchId"], 100);
    EXPECT_EQ(platform->ControlState()["screen"], "none");
}

TEST_F(RemotePlatformTest, AnEntryTheWalletCannotPayIsNotSent) {
    // 50 coins against an entry fee of 100.
    SignedIn("Ann", 50);
    Open();
    Frames(2);
    platform->SelectTournament(1);
    EXPECT_FALSE(shown->joining.canAfford);
    platform->ConfirmJoin();
    ASSERT_TRUE(shown->joining.fault);
    EXPECT_NE(shown->joining.fault->message.find("Not enough coins"), std::string::npos);
    // The refusal comes from the platform itself, out of the balance it already knows. No request
    // leaves, so there is no frame to run before the fault is on the screen.
    EXPECT_EQ(client->Count("POST", "/v1/tournaments/1/join"), 0);
}

TEST_F(RemotePlatformTest, AJoinWhoseAnswerWasLostIsAskedAgainWithTheSameKeyAndChargedOnce) {
    // Three asks are made for one entry. The first is carried out but its answer is lost, the
    // second gets a queued conflict, and the third gets the server's own answer. Only the shared
    // key tells the server that the third is the first one again.
    const auto token = SignedIn("Ann", 1000);
    Open();
    Frames(2);
    platform->SelectTournament(1);
    // The server took the join, but the answer never came back: the next ask must not pay again.
    server.LoseAnswer("POST", "/v1/tournaments/1/join");
    platform->ConfirmJoin();
    Frames();
    ASSERT_TRUE(shown->joining.fault);
    EXPECT_TRUE(shown->joining.fault->canRetry);
    // A queued reply stands in for the server's own, so this ask changes no wallet, but its key is
    // still noted in joinKeys. That is why three keys are expected below.
    server.Queue("POST", "/v1/tournaments/1/join", F::Error(409, "conflict", "racing"));
    platform->Retry();
    Frames();
    EXPECT_TRUE(shown->joining.fault->canRetry) << "a race is worth another try";
    platform->Retry();
    Frames(2);
    EXPECT_TRUE(platform->MatchInProgress());
    // One fee for three asks: 1000 - 100. A fresh key on each retry would have let the server
    // charge a second time.
    EXPECT_EQ(server.Balance(token), 900);
    ASSERT_EQ(server.joinKeys.size(), 3u);
    EXPECT_EQ(server.joinKeys[0], server.joinKeys[1]);
    EXPECT_EQ(server.joinKeys[1], server.joinKeys[2]);
    // A later join is a new one, with a new key.
    platform->SubmitFinalScore(0);
    Frames();
    // The match had to be ended first, here with a score of 0. PlayAgain then goes to the joining
    // screen rather than straight into a match, so the player sees the cost again before paying.
    platform->PlayAgain();
    Frames();
    EXPECT_EQ(shown->screen, "joining");
    platform->ConfirmJoin();
    Frames(2);
    ASSERT_EQ(server.joinKeys.size(), 4u);
    EXPECT_NE(server.joinKeys[3], server.joinKeys[0]);
    // The second entry is a real one and is paid for: 900 - 100 = 800.
    EXPECT_EQ(server.Balance(token), 800);
}

TEST_F(RemotePlatformTest, ARefusedJoinSaysWhyWithoutARetry) {
    SignedIn("Ann", 1000);
    Open();
    Frames(2);
    platform->SelectTournament(3);
    // This is a 409 just like the race in the test above, but with another error code. The code
    // and not the HTTP status decides whether Retry is offered: "conflict" may pass, while
    // "attempts_used" will not.
    server.Queue("POST", "/v1/tournaments/3/join", F::Error(409, "attempts_used", "no more"));
    platform->ConfirmJoin();
    Frames();
    ASSERT_TRUE(shown->joining.fault);
    EXPECT_EQ(shown->joining.fault->message, "You have used all your attempts in this tournament.");
    EXPECT_FALSE(shown->joining.fault->canRetry);
    EXPECT_FALSE(platform->MatchInProgress());
}

TEST_F(RemotePlatformTest, FairRandomNumbersAreTheLocalPlatformsForTheSameSeed) {
    SignedIn();
    PlayIn(1);
    // The remote side plays match 100, so both platforms draw from the seed 9700. The same ticket
    // seed must give the same numbers on either, or a match would unfold differently depending on
    // the platform it is played on.
    const uint64_t seed = FakeTournamentServer::SeedOf(100);
    LocalTournamentOptions localOptions;
    localOptions.seed = seed;
    LocalTournamentPlatform local(localOptions);
    std::vector<std::string> localCalls;
    local.OpenTournamentLobby(std::make_unique<RecordingDelegate>(localCalls));
    local.EnterMatch();
    ASSERT_TRUE(local.MatchInProgress());
    ASSERT_EQ(local.MatchSeed(), seed);
    // The board's 49 draws, then pieces' shapes and colours, and a few odd ranges.
    for (int i = 0; i < 300; ++i) {
        // Every seventh range starts below zero and the upper end wanders between 1 and 23, so it
        // stays above the lower one. The draws begin with -5 to 1, then 0 to 15, then 0 to 6.
        const int lo = i % 7 == 0 ? -5 : 0;
        const int hi = 1 + (i * 37) % 23;
        // An assertion that stops the test, because each draw moves the generator on: after one
        // difference the later ones would say nothing new.
        ASSERT_EQ(platform->FairRandomRange(lo, hi), local.FairRandomRange(lo, hi)) << "draw " << i;
    }
}

TEST_F(RemotePlatformTest, RunningScoresGoOneAtATimeTheNewestNext) {
    SignedIn();
    PlayIn(1);
    // With answers three frames late, the report of 10 is still under way when 20, 30 and 40 come
    // in. Each replaces the one waiting before it, so 40 is what goes out next and 20 and 30 are
    // never sent.
    server.delayFrames = 3;
    for (const int s : {10, 20, 30, 40}) platform->ReportRunningScore(s);
    Frames(10);
    platform->ReportRunningScore(50);
    Frames(10);
    EXPECT_EQ(server.runningScores, (std::vector<int64_t>{10, 40, 50}));
    // A report that fails is not retried: the final submission carries the score that counts.
    server.Queue("POST", "/v1/matches/100/score", F::Fault(HttpFault::Unreachable));
    platform->ReportRunningScore(60);
    Frames(10);
    // Four posts in all: 10, 40, 50 and the failed 60. Ten frames after the failure there is still
    // no fifth.
    EXPECT_EQ(client->Count("POST", "/v1/matches/100/score"), 4);
}

TEST_F(RemotePlatformTest, TheFinalScoreIsStoredBeforeItIsSent) {
    SignedIn();
    PlayIn(1);
    // No frame runs after SubmitFinalScore, so all that is checked below was done inside that
    // call. If storing waited for a later frame, a process that ended in between would lose the
    // match.
    server.Queue("POST", SubmitPath(), F::Hang());
    platform->SubmitFinalScore(1234);
    EXPECT_FALSE(platform->MatchInProgress());
    EXPECT_EQ(shown->screen, "results");
    EXPECT_EQ(shown->results.phase, SubmissionPhase::Sending);
    EXPECT_EQ(shown->results.headline, "Sending…");
    EXPECT_EQ(shown->results.finalScore, 1234);
    const auto entries = platform->Unsent().Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].score, 1234);
    EXPECT_EQ(entries[0].ticket, "ticket-100");
    // The entry holds the log in its packed form, so it is unpacked before it is compared with
    // what the game handed over.
    EXPECT_EQ(LogPacking::Unpack(entries[0].packedLog), log);
    EXPECT_EQ(platform->ControlState()["outbox"], 1);
    EXPECT_EQ(platform->ControlState()["submission"]["phase"], "sending");
}

TEST_F(RemotePlatformTest, AHeadToHeadResultGoesFromVerifyingToTheOutcome) {
    SignedIn();
    PlayIn(1);
    platform->SubmitFinalScore(1620);
    Frames();
    ASSERT_EQ(server.submissions.size(), 1u);
    EXPECT_EQ(server.submissions[0]["score"], 1620);
    EXPECT_EQ(LogPacking::Unpack(server.submissions[0]["log"].get<std::string>()), log);
    EXPECT_EQ(shown->results.phase, SubmissionPhase::Verifying);
    EXPECT_EQ(shown->results.headline, "Verifying");
    // The outbox lets go of the match once the server has accepted it. From here on the platform
    // only asks for the result.
    EXPECT_EQ(platform->OutboxSize(), 0u);

    // The state is about this player's own match and the status about the contest as a whole. A
    // verified match can therefore still be waiting, and the screen's phase follows the status.
    server.Match(100)["state"] = "verified";
    server.Match(100)["status"] = "waiting_for_opponent";
    server.Match(100)["opponent"] = {{"name", "Bob"}, {"score", nullptr}, {"state", "playing"}};
    Wait(1);
    EXPECT_EQ(client->Count("GET", "/v1/matches/100"), 0) << "the first look comes after the poll wait";
    Wait(1);
    Frames();
    EXPECT_EQ(shown->results.phase, SubmissionPhase::WaitingForOpponent);
    EXPECT_EQ(shown->results.headline, "Waiting for your opponent");

    // A reference into the server's own document, so each change below is what the next look will
    // be answered with.
    auto& m = server.Match(100);
    m["status"] = m["result"] = "won";
    m["verifiedScore"] = 1620;
    m["payout"] = 180;
    m["duelState"] = "settled";
    m["opponent"] = {{"name", "Bob"}, {"score", 1200}, {"state", "verified"}};
    for (int i = 0; i < 10; ++i) Wait(1);
    EXPECT_EQ(shown->results.phase, SubmissionPhase::Outcome);
    EXPECT_EQ(shown->results.headline, "You won against Bob (1200)");
    ASSERT_TRUE(shown->results.result);
    EXPECT_EQ(shown->results.result->payout, 180);
    const auto state = platform->ControlState();
    EXPECT_EQ(state["kind"], "remote");
    EXPECT_EQ(state["lastResult"]["status"], "won");
    EXPECT_EQ(state["lastResult"]["opponent"]["name"], "Bob");
    EXPECT_EQ(state["submission"]["phase"], "outcome");
    // The count so far is noted rather than fixed, since how many looks fitted into the waits is
    // not the point. It must simply stop growing over the next sixty seconds.
    const int looks = client->Count("GET", "/v1/matches/100");
    for (int i = 0; i < 60; ++i) Wait(1);
    EXPECT_EQ(client->Count("GET", "/v1/matches/100"), looks) << "nothing more to look at once decided";
}

TEST_F(RemotePlatformTest, EveryOutcomeHasItsWords) {
    struct Case {
        const char* status;
        json change;
        std::string headline;
    };
    // Each change is laid over the match's document before the look. The extra braces around the
    // flag make "flags" a list holding one object, and its message ends up in the headline.
    const std::vector<Case> cases = {
        {"lost",
         {{"opponent", {{"name", "Bob"}, {"score", 2000}, {"state", "verified"}}}},
         "You lost against Bob (2000)"},
        {"tie",
         {{"opponent", {{"name", "Cy"}, {"score", 10}, {"state", "verified"}}}},
         "A tie against Cy (10)"},
        {"refunded", json::object(), "No opponent came: your entry fee is refunded"},
        {"forfeit", json::object(), "Forfeit: this match does not count"},
        {"flagged",
         {{"flags", {{{"code", "score_mismatch"}, {"message", "the replay scored 900"}}}}},
         "Flagged for review: the replay scored 900"},
    };
    // Each case joins again and pays 100, so the wallet must cover all five rounds.
    SignedIn("Ann", 10000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        PlayIn(1);
        // Each round is a new match with an id of its own, so the id is asked for here and not
        // assumed to be 100.
        const int64_t match = *platform->CurrentMatch();
        platform->SubmitFinalScore(10);
        Frames();
        auto& m = server.Match(match);
        m["status"] = c.status;
        // A flagged match has a status but no result yet, and must still count as an outcome. The
        // std::string makes this a comparison of text and not of pointers.
        if (c.status != std::string("flagged")) m["result"] = c.status;
        // update() replaces whole top-level keys, so a new "opponent" takes the place of the old
        // object and is not merged into it.
        m.update(c.change);
        Wait(3);   // the look goes out
        Frames();  // its answer comes in
        EXPECT_EQ(shown->results.phase, SubmissionPhase::Outcome);
        EXPECT_EQ(shown->results.headline, c.headline);
        platform->Back();
        Frames(2);
    }
}

TEST_F(RemotePlatformTest, ALeaderboardResultShowsTheRankAndTheTop) {
    SignedIn();
    PlayIn(3);
    platform->SubmitFinalScore(1200);
    Frames();
    // The rank and the top list checked below come from the one leaderboard document the fake
    // answers with. They are not worked out from the 1200 set here.
    auto& m = server.Match(100);
    m["state"] = "verified";
    m["status"] = m["result"] = "ranked";
    m["verifiedScore"] = 1200;
    Wait(3);
    // The board is asked for only after the result has been heard, so the two answers need a frame
    // each.
    Frames(2);  // the result, then the board
    EXPECT_EQ(shown->results.phase, SubmissionPhase::Outcome);
    ASSERT_TRUE(shown->results.leaderboard);
    ASSERT_TRUE(shown->results.leaderboard->me);
    EXPECT_EQ(shown->results.leaderboard->me->rank, 4);
    EXPECT_EQ(shown->results.leaderboard->top.at(0).name, "Zed");
    EXPECT_EQ(shown->results.leaderboard->rankedPlayers, 9);
}

}  // namespace
}  // namespace tess::test
