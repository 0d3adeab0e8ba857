// Never losing a match: the outbox outlives the process, failed sends wait longer each time, every fault
// keeps the match and says so, and a match the process died in is reported abandoned at the next start.
#include "RemotePlatformFixture.h"

#include <sqlite3.h>

#include "platform/remote/LogPacking.h"

namespace tess::test {
namespace {

using F = FakeHttpClient;

TEST_F(RemotePlatformTest, AnUnsentMatchSurvivesARestartAndGoesAtTheNextStart) {
    SignedIn();
    PlayIn(1);
    // Only the first send fails. The reply is used up by it, so the send after the restart gets
    // the server's own answer.
    server.Queue("POST", SubmitPath(), F::Fault(HttpFault::Unreachable));
    platform->SubmitFinalScore(777);
    Frames();
    EXPECT_EQ(shown->results.phase, SubmissionPhase::WaitingToSend);
    EXPECT_EQ(shown->results.headline, "Waiting to send");
    ASSERT_TRUE(shown->results.fault);
    EXPECT_NE(shown->results.fault->message.find("kept on this device"), std::string::npos);
    EXPECT_TRUE(server.submissions.empty());

    Restart();
    // Read before any frame has run: the entry comes from the file on disk, not from anything the
    // new platform did.
    EXPECT_EQ(platform->OutboxSize(), 1u);
    Frames(2);  // at once, not after the wait the last run had reached
    ASSERT_EQ(server.submissions.size(), 1u);
    EXPECT_EQ(server.submissions[0]["score"], 777);
    EXPECT_EQ(server.submissions[0]["ticket"], "ticket-100");
    EXPECT_EQ(LogPacking::Unpack(server.submissions[0]["log"].get<std::string>()), log);
    EXPECT_EQ(platform->OutboxSize(), 0u);
    // The answer is taken in although no results screen belongs to this match in the new run.
    EXPECT_EQ(platform->ControlState()["lastResult"]["status"], "verifying");
    EXPECT_TRUE(server.abandoned.empty()) << "a submitted match is not abandoned";

    // The accepted entry must be gone from the file too, not just from memory, or this third start
    // would send the match again.
    Restart();
    Frames(3);
    EXPECT_EQ(server.submissions.size(), 1u) << "sent once the server answered, never again";
}

// A data folder that plays on two servers: each one's unsent match goes to that server only (another
// would refuse its ticket for good, and the match would be lost).
TEST_F(RemotePlatformTest, AnUnsentMatchGoesOnlyToItsOwnServer) {
    SignedIn();
    PlayIn(1);
    // Kept in a variable, because the check further down is made on a platform that has not played
    // this match.
    const std::string submitPath = SubmitPath();
    server.Queue("POST", submitPath, F::Fault(HttpFault::Unreachable));
    platform->SubmitFinalScore(777);
    Frames();
    ASSERT_EQ(platform->OutboxSize(), 1u);

    serverUrl = "https://other.test";
    SignedIn("Bob");
    Frames(3);
    EXPECT_EQ(platform->OutboxSize(), 0u) << "the other server's match is not this one's to send";
    // The count belongs to the client made for the other server, so it is 0 although the first
    // platform did post once to this path.
    EXPECT_EQ(client->Count("POST", submitPath), 0);
    EXPECT_TRUE(server.submissions.empty());

    serverUrl = "http://server.test";
    Restart();
    // The entry was only hidden while the other address was in use. Going back to the first
    // address shows it again, with its score intact.
    EXPECT_EQ(platform->OutboxSize(), 1u);
    Frames(2);
    ASSERT_EQ(server.submissions.size(), 1u);
    EXPECT_EQ(server.submissions[0]["score"], 777);
    EXPECT_EQ(platform->OutboxSize(), 0u);
}

// An outbox written before entries named their server: what it holds is kept, and goes to the first
// server that opens it.
TEST(OutboxUpgradeTest, AnOutboxOfTheFirstVersionKeepsItsEntriesForTheFirstServer) {
    TempFolder folder;
    const auto file = Outbox::FileIn(folder.Path());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The old layout, written out by hand so that the test does not move along with the
        // current one. Its UNIQUE(kind, match_id) knows no server, so two servers could not both
        // have a match 7 in it. The user_version of 1 marks the file as the old layout, and there
        // is one row in each table to be carried over.
        const char* v1 =
            "CREATE TABLE outbox(id INTEGER PRIMARY KEY, kind TEXT NOT NULL CHECK(kind IN ('submit', "
            "'abandon')),"
            " match_id INTEGER NOT NULL, ticket TEXT NOT NULL, score INTEGER NOT NULL DEFAULT 0,"
            " log TEXT NOT NULL DEFAULT '', attempts INTEGER NOT NULL DEFAULT 0, queued_at INTEGER NOT NULL,"
            " UNIQUE(kind, match_id));"
            "CREATE TABLE in_play(match_id INTEGER PRIMARY KEY, ticket TEXT NOT NULL, started_at INTEGER NOT "
            "NULL);"
            "INSERT INTO outbox(kind, match_id, ticket, score, log, attempts, queued_at)"
            " VALUES('submit', 7, 'ticket-7', 1234, 'packed', 2, 1);"
            "INSERT INTO in_play(match_id, ticket, started_at) VALUES(8, 'ticket-8', 2);"
            "PRAGMA application_id = 1414485332; PRAGMA user_version = 1;";
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the outbox opens the same file, so the upgrade has no second connection in
        // its way.
        sqlite3_close(db);
    }
    {
        // The inner block lets this outbox go before the file is opened for another server, so
        // what is checked afterwards has to come from the file.
        auto outbox = Outbox::Open(file, "http://a.test");
        ASSERT_TRUE(outbox->Persistent());
        const auto entries = outbox->Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].match, 7);
        EXPECT_EQ(entries[0].ticket, "ticket-7");
        EXPECT_EQ(entries[0].score, 1234);
        EXPECT_EQ(entries[0].packedLog, "packed");
        // The number of failed attempts is carried over as well, not started again from 0.
        EXPECT_EQ(entries[0].attempts, 2);
        // The match in play moves to the same server as the entries. Opening the outbox does not
        // by itself turn it into an abandoned one: it is reported here and is not among the
        // entries above.
        EXPECT_EQ(outbox->MatchInPlay(), 8);
    }
    // The same match ids on another server are that server's own.
    auto other = Outbox::Open(file, "http://b.test");
    EXPECT_EQ(other->Size(), 0u);
    EXPECT_EQ(other->MatchInPlay(), std::nullopt);
    // The same kind and match id as server a's entry. The old table's unique key would have
    // refused this row, so it goes in only if the server has become part of the key.
    EXPECT_TRUE(other->Submit(7, "b-ticket-7", 5, "b"));
    EXPECT_EQ(other->Size(), 1u);
    // Server a's entry still has its own ticket and was not overwritten by "b-ticket-7".
    EXPECT_EQ(Outbox::Open(file, "http://a.test")->Entries().at(0).ticket, "ticket-7");
}

TEST_F(RemotePlatformTest, FailedSendsWaitLongerEachTime) {
    SignedIn();
    PlayIn(1);
    // Five failures, then the queue is empty and the sixth send reaches the server.
    server.Queue("POST", SubmitPath(), F::Error(500, "internal", "boom"), 5);
    platform->SubmitFinalScore(5);
    std::vector<double> attempts = {clock};  // the first goes at once
    // One frame each quarter second of the test's clock. The waits add up to 32 seconds, which is
    // 128 turns; the limit of 400 only keeps a platform that has stopped sending from looping for
    // ever.
    for (int i = 0; i < 400 && server.submissions.empty(); ++i) {
        const int before = client->Count("POST", SubmitPath());
        Frames();
        // The clock is moved after this check, so the time noted is that of the very frame in
        // which the send went out.
        if (client->Count("POST", SubmitPath()) > before) attempts.push_back(clock);
        clock += 0.25;
    }
    Frames();  // the answer to the last
    ASSERT_EQ(attempts.size(), 6u);
    std::vector<double> waits;
    // The gaps between sends. Quarter-second steps are exact in a double, so the list below can be
    // compared for equality.
    for (size_t i = 1; i < attempts.size(); ++i) waits.push_back(attempts[i] - attempts[i - 1]);
    // The wait starts when the failure is heard: the first in the frame of the submission, each later
    // one a frame (a quarter second here) after its attempt.
    EXPECT_EQ(waits, (std::vector<double>{1, 2.25, 4.25, 8.25, 16.25}));
    EXPECT_EQ(shown->results.phase, SubmissionPhase::Verifying);
    EXPECT_EQ(platform->Unsent().Size(), 0u);
}

TEST_F(RemotePlatformTest, ARetryAfterIsWaitedAtLeast) {
    SignedIn();
    PlayIn(1);
    F::Reply limited = F::Error(429, "rate_limited", "slow down");
    // A first failure without this header would be tried again after one second, so a wait of 7
    // can only come from the server. The header's name is given in lower case.
    limited.response.headers["retry-after"] = "7";
    server.Queue("POST", SubmitPath(), limited);
    platform->SubmitFinalScore(5);
    Frames();
    ASSERT_TRUE(shown->results.fault);
    EXPECT_EQ(shown->results.fault->retryInSeconds, 7);
    // 6.5 seconds is still inside the wait of 7; the next second takes the clock to 7.5 and past
    // it.
    Wait(6.5);
    EXPECT_TRUE(server.submissions.empty());
    Wait(1);
    EXPECT_EQ(server.submissions.size(), 1u);
}

TEST_F(RemotePlatformTest, EveryPassingFaultKeepsTheMatchAndRetryButtonSendsAtOnce) {
    struct Case {
        const char* name;
        F::Reply reply;
        std::string says;
    };
    // Each of these may pass by itself, so none of them may drop the match. The last is a 409 with
    // the code "conflict", unlike the final refusals that share its status.
    const std::vector<Case> cases = {
        {"unreachable", F::Fault(HttpFault::Unreachable), "cannot be reached"},
        {"timeout", F::Fault(HttpFault::Timeout), "taking too long"},
        {"closed connection", F::Fault(HttpFault::ConnectionClosed), "closed the connection"},
        {"500", F::Error(500, "internal", ""), "error 500"},
        {"503", F::Error(503, "unavailable", ""), "error 503"},
        {"429", F::Error(429, "rate_limited", ""), "Too many requests"},
        {"409 race", F::Error(409, "conflict", ""), "busy with the same request"},
    };
    SignedIn("Ann", 100000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayIn(1);
        // Three bad answers: one for the send made by SubmitFinalScore and two for the presses in
        // the loop below. The press after the loop finds the queue empty and gets through.
        server.Queue("POST", SubmitPath(), c.reply, 3);
        platform->SubmitFinalScore(42);
        Frames();
        EXPECT_EQ(shown->results.phase, SubmissionPhase::WaitingToSend);
        ASSERT_TRUE(shown->results.fault);
        EXPECT_NE(shown->results.fault->message.find(c.says), std::string::npos)
            << shown->results.fault->message;
        EXPECT_TRUE(shown->results.fault->canRetry);
        EXPECT_EQ(platform->OutboxSize(), 1u);
        EXPECT_EQ(platform->ControlState()["outbox"], 1);
        // The player does not have to wait out the growing pause: each press sends, and its answer comes
        // the frame after.
        for (int attempt = 2; attempt <= 3; ++attempt) {
            platform->Retry();
            Frames(2);
            // The path names this round's match, so the count starts afresh for each case: 1 after
            // the submission, then 2 and 3.
            EXPECT_EQ(client->Count("POST", SubmitPath()), attempt);
            EXPECT_EQ(shown->results.phase, SubmissionPhase::WaitingToSend);
        }
        platform->Retry();
        Frames(2);
        EXPECT_EQ(shown->results.phase, SubmissionPhase::Verifying);
        // A success must clear the old fault as well, or the screen would offer Retry for a match
        // already sent.
        EXPECT_FALSE(shown->results.fault);
        EXPECT_EQ(platform->OutboxSize(), 0u);
        platform->Back();
        Frames(2);
    }
}

TEST_F(RemotePlatformTest, ASubmissionTheServerRefusesForGoodIsDroppedWithItsReason) {
    SignedIn();
    PlayIn(1);
    // The same status as a race but a code that no later try can change, so keeping the entry
    // would mean sending it for ever.
    server.Queue("POST", SubmitPath(), F::Error(409, "deadline_passed", "too late"));
    platform->SubmitFinalScore(5);
    Frames();
    EXPECT_EQ(platform->OutboxSize(), 0u);
    // The refusal is itself the outcome: the phase does not stay at waiting, and the reason
    // becomes the headline.
    EXPECT_EQ(shown->results.phase, SubmissionPhase::Outcome);
    EXPECT_EQ(shown->results.headline, "The match was sent after its deadline, so it is forfeit.");
    ASSERT_TRUE(shown->results.fault);
    EXPECT_FALSE(shown->results.fault->canRetry);
    // A hundred seconds is far more than the first waits of the growing pause, so a send still
    // planned would show up in the count.
    for (int i = 0; i < 100; ++i) Wait(1);
    EXPECT_EQ(client->Count("POST", SubmitPath()), 1);
}

TEST_F(RemotePlatformTest, ATokenLostAtSubmissionWaitsForASignInThenSends) {
    SignedIn("Ann", 1000);
    PlayIn(1);
    // Only the server forgets. The platform still holds the old token and finds out when the
    // submission is refused.
    server.ForgetTokens();
    platform->SubmitFinalScore(99);
    Frames();
    EXPECT_EQ(shown->results.phase, SubmissionPhase::WaitingToSend);
    ASSERT_TRUE(shown->results.fault);
    EXPECT_NE(shown->results.fault->message.find("Sign in to send this match"), std::string::npos);
    for (int i = 0; i < 120; ++i) Wait(1);
    EXPECT_EQ(client->Count("POST", SubmitPath()), 1) << "the same token again would be refused again";
    // Here Retry leads to the sign-in screen instead of sending, because only a new token can
    // help.
    platform->Retry();
    EXPECT_EQ(shown->screen, "sign_in");
    platform->SignIn("Ann", "secret-pass");
    // Signing in is enough: there is no second press of Retry, and the stored match goes out by
    // itself once the new token is there.
    Frames(3);
    ASSERT_EQ(server.submissions.size(), 1u);
    EXPECT_EQ(server.submissions[0]["score"], 99);
    EXPECT_EQ(platform->OutboxSize(), 0u);
}

TEST_F(RemotePlatformTest, AMatchTheProcessDiedInIsReportedAbandonedAtTheNextStart) {
    SignedIn();
    PlayIn(1);
    // The process ends mid-match: no submission, nothing said to the server.
    server.Queue("POST", "/v1/matches/100/abandon", F::Error(503, "unavailable", ""));
    Restart();
    // The new start finds match 100 still marked as in play and turns it into an outbox entry, so
    // it is kept and retried just like a submission.
    EXPECT_EQ(platform->OutboxSize(), 1u);
    Frames(2);  // sent at once; the refusal heard
    EXPECT_TRUE(server.abandoned.empty());
    EXPECT_EQ(platform->OutboxSize(), 1u) << "kept until the server answers";
    // The first wait after a failure is one second, so 1.5 seconds is enough for the second try.
    Wait(1.5);
    Frames();
    EXPECT_EQ(server.abandoned, std::vector<int64_t>{100});
    EXPECT_EQ(platform->OutboxSize(), 0u);
    EXPECT_EQ(platform->ControlState()["lastResult"]["status"], "forfeit");
    // After the answer the match is neither in play nor in the outbox, so one more start has
    // nothing to report.
    Restart();
    Frames(3);
    EXPECT_EQ(server.abandoned.size(), 1u);
}

TEST_F(RemotePlatformTest, AnOutboxFileThatIsNotOursIsSetAsideAndPlayGoesOn) {
    // The platform goes first so that it no longer has the file open when its contents are
    // replaced.
    platform.reset();
    folder.Write("outbox.db", "this is not a database at all, just some text long enough to be read as one");
    Start();
    SignedIn();
    PlayIn(1);
    platform->SubmitFinalScore(3);
    Frames();
    EXPECT_EQ(server.submissions.size(), 1u);
    // Sending the match would also work from memory alone. This checks that the outbox is again
    // one that outlasts the process.
    EXPECT_TRUE(platform->Unsent().Persistent());
}

}  // namespace
}  // namespace tess::test

namespace tess::test {
namespace {

using F = FakeHttpClient;

// The server said how long to wait: a press of Retry inside that wait is kept for its end, not sent.
TEST_F(RemotePlatformTest, RetryInsideTheServersWaitIsSentWhenTheWaitEnds) {
    SignedIn();
    PlayIn(1);
    F::Reply limited = F::Error(429, "rate_limited", "slow down");
    limited.response.headers["retry-after"] = "7";
    server.Queue("POST", SubmitPath(), limited);
    platform->SubmitFinalScore(5);
    Frames();
    ASSERT_TRUE(shown->results.fault);
    // Counted from the refusal, the wait runs to second 7. The press comes at 2 with 5 left,
    // nothing goes at 6.5, and the kept press is sent at 7.
    Wait(2);
    platform->Retry();
    Frames(2);
    EXPECT_EQ(client->Count("POST", SubmitPath()), 1) << "sent again inside the server's wait";
    ASSERT_TRUE(shown->results.fault);
    ASSERT_TRUE(shown->results.fault->retryInSeconds);
    EXPECT_NEAR(*shown->results.fault->retryInSeconds, 5, 1e-9) << "the screen counts down what is left";
    Wait(4.5);
    EXPECT_EQ(client->Count("POST", SubmitPath()), 1);
    Wait(0.5);
    Frames();
    EXPECT_EQ(client->Count("POST", SubmitPath()), 2);
    // Two posts but one submission: the first was answered by the queued 429 and never reached the
    // server's own handling.
    EXPECT_EQ(server.submissions.size(), 1u);
}

TEST_F(RemotePlatformTest, RetryInsideTheServersWaitOnTheLobbyWaitsForItsEnd) {
    SignedIn();
    F::Reply limited = F::Error(429, "rate_limited", "slow down");
    limited.response.headers["retry-after"] = "5";
    server.Queue("GET", "/v1/me", limited);
    Open();
    Frames(2);
    ASSERT_TRUE(shown->lobby.fault);
    // Opening the lobby has already asked at least once, so later counts are measured from here.
    const int asked = client->Count("GET", "/v1/me");
    Wait(1);
    platform->Retry();
    Frames(2);
    EXPECT_EQ(client->Count("GET", "/v1/me"), asked) << "asked again inside the server's wait";
    ASSERT_TRUE(shown->lobby.fault);
    ASSERT_TRUE(shown->lobby.fault->retryInSeconds);
    EXPECT_NEAR(*shown->lobby.fault->retryInSeconds, 4, 1e-9);
    // 1 + 3.9 = 4.9 seconds, just short of the server's 5. The next tenth reaches the end of the
    // wait.
    Wait(3.9);
    EXPECT_EQ(client->Count("GET", "/v1/me"), asked);
    Wait(0.1);
    Frames(2);
    EXPECT_EQ(client->Count("GET", "/v1/me"), asked + 1) << "the press was kept for the wait's end";
    EXPECT_FALSE(shown->lobby.fault);
    EXPECT_EQ(shown->lobby.playerName, "Ann");

    // Without a Retry-After a press asks at once.
    server.Queue("GET", "/v1/me", F::Error(500, "internal", "boom"));
    platform->Refresh();
    Frames(2);
    ASSERT_TRUE(shown->lobby.fault);
    platform->Retry();
    // One ask was the kept press, one the Refresh that failed and one this Retry, which makes
    // three. No frame runs in between, so the request leaves inside Retry itself.
    EXPECT_EQ(client->Count("GET", "/v1/me"), asked + 3);
}

}  // namespace
}  // namespace tess::test
