// Signing in and the lobby: a guest on the first visit, the token kept, the wallet and tournaments shown,
// and every way the server can fail the lobby told in plain words with a retry.
#include "RemotePlatformFixture.h"

namespace tess::test {
namespace {

using F = FakeHttpClient;

// Each answer takes one frame here: the first brings the guest's token and opens a loading lobby,
// the second fills that lobby.
TEST_F(RemotePlatformTest, AFirstVisitAsksForANameThenKeepsTheGuestsToken) {
    Open();
    EXPECT_EQ(shown->screen, "sign_in");
    EXPECT_TRUE(client->Sent().empty()) << "nothing to ask the server before there is a name";

    platform->CreateGuest("Ann");
    // Set within the call itself, before a frame has run.
    EXPECT_TRUE(shown->signIn.busy);
    Frames();
    EXPECT_FALSE(prefs.GetString(RemoteTournamentPlatform::TokenKey(serverUrl)).empty());
    EXPECT_EQ(prefs.GetString(RemoteTournamentPlatform::NameKey(serverUrl)), "Ann");
    EXPECT_EQ(shown->screen, "lobby");
    EXPECT_TRUE(shown->lobby.loading);
    Frames();
    EXPECT_FALSE(shown->lobby.loading);
    EXPECT_EQ(shown->lobby.playerName, "Ann");
    EXPECT_EQ(shown->lobby.tournaments.size(), 3u);

    // The next start goes straight to the lobby, as the same player.
    Restart();
    Open();
    Frames(2);
    EXPECT_EQ(shown->screen, "lobby");
    EXPECT_EQ(shown->lobby.playerName, "Ann");
    // Restart made a new client, so this counts only the second run's requests: the kept token was
    // used and no second guest was made.
    EXPECT_EQ(client->Count("POST", "/v1/players"), 0);
}

// Tokens are stored under a key made from the server's address, so changing the address hides the
// token without deleting it.
TEST_F(RemotePlatformTest, AServersTokenIsNeverSentToAnotherServer) {
    Open();
    platform->CreateGuest("Ann");
    Frames(2);
    ASSERT_EQ(shown->lobby.playerName, "Ann");
    std::string annToken;
    // The token is taken from what was really sent. The prefix "Authorization: Bearer " is 22
    // characters long, so substr(22) leaves the token alone.
    for (const auto& request : client->Sent())
        for (const auto& header : request.headers)
            if (header.rfind("Authorization: Bearer ", 0) == 0) annToken = header.substr(22);
    // An empty token would be found in every header, at position 0, and make the check below
    // meaningless.
    ASSERT_FALSE(annToken.empty());

    // The same data folder on another server: a first visit there, and nothing of Ann's goes to it.
    serverUrl = "https://other.test";
    // The address is copied into the options at start, so a change counts only after a restart.
    // The same fake server answers for both addresses.
    Restart();
    Open();
    Frames(2);
    EXPECT_EQ(shown->screen, "sign_in");
    for (const auto& request : client->Sent())
        for (const auto& header : request.headers)
            EXPECT_EQ(header.find(annToken), std::string::npos) << request.url;

    // Back on the first server, Ann is still signed in there.
    serverUrl = "http://server.test";
    Restart();
    Open();
    Frames(2);
    EXPECT_EQ(shown->screen, "lobby");
    EXPECT_EQ(shown->lobby.playerName, "Ann");
}

TEST_F(RemotePlatformTest, ATakenNameIsSaidSoAndTheNameCanBeChanged) {
    // Added on the server only: the name is taken, but this device holds no token for it.
    server.AddPlayer("Ann", 0);
    Open();
    platform->CreateGuest("Ann");
    Frames();
    EXPECT_EQ(shown->screen, "sign_in");
    ASSERT_TRUE(shown->signIn.fault);
    EXPECT_EQ(shown->signIn.fault->message, "That name is taken. Try another one.");
    EXPECT_FALSE(shown->signIn.fault->canRetry) << "the same name again would be refused again";
    EXPECT_FALSE(shown->signIn.busy);
    // The new name goes in from the same screen, without opening the lobby again; one frame
    // creates the guest and one loads the lobby.
    platform->CreateGuest("Annie");
    Frames(2);
    EXPECT_EQ(shown->lobby.playerName, "Annie");
}

TEST_F(RemotePlatformTest, TheLobbyShowsTheWalletRatingTournamentsAndHistory) {
    SignedIn("Ann", 1000);
    PlayIn(2);
    platform->SubmitFinalScore(0);
    Frames();
    platform->Back();
    Frames(2);
    EXPECT_EQ(shown->screen, "lobby");
    const auto& lobby = shown->lobby;
    // Still the starting 1000 after a match in tournament 2 was joined and submitted.
    EXPECT_EQ(lobby.balance, 1000);
    EXPECT_EQ(lobby.currency, "coins");
    EXPECT_EQ(lobby.rating, 1500);
    ASSERT_EQ(lobby.tournaments.size(), 3u);
    EXPECT_EQ(lobby.tournaments[0].format, "head_to_head");
    EXPECT_EQ(lobby.tournaments[0].prize, 180);
    // No time left to show is an empty optional, not 0.
    EXPECT_EQ(lobby.tournaments[1].secondsLeft, std::nullopt);
    ASSERT_EQ(lobby.history.size(), 1u);
    EXPECT_EQ(lobby.history[0].state, "submitted");
    EXPECT_EQ(lobby.unsent, 0u);
    // The control state lists the same history.
    const auto state = platform->ControlState();
    ASSERT_EQ(state["history"].size(), 1u);
    EXPECT_EQ(state["history"][0]["match"], lobby.history[0].match);
    EXPECT_EQ(state["history"][0]["state"], "submitted");
}

// Every case starts from the lobby the one before left working, so a fault that outlived its retry
// would show up in the next case too.
TEST_F(RemotePlatformTest, LobbyFaultsAreToldPlainlyAndRetried) {
    SignedIn();
    struct Case {
        const char* name;
        F::Reply reply;
        // Only a part of the message, looked for with find, so the wording around it may change.
        std::string says;
    };
    F::Reply limited = F::Error(429, "rate_limited", "slow down");
    // The number of seconds must come back in the message: 5 here gives "Try again in 5 seconds".
    limited.response.headers["retry-after"] = "5";
    const std::vector<Case> cases = {
        {"unreachable", F::Fault(HttpFault::Unreachable), "cannot be reached"},
        {"timeout", F::Fault(HttpFault::Timeout), "taking too long"},
        {"closed connection", F::Fault(HttpFault::ConnectionClosed), "closed the connection"},
        {"500", F::Error(500, "internal", "boom"), "problem right now (error 500)"},
        {"503", F::Error(503, "unavailable", "db"), "(error 503)"},
        {"429", limited, "Try again in 5 seconds"},
        {"not JSON", F::Json(200, "not an object"), "could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands in for one answer only; the retry gets the fake server's own reply, which is why
        // it succeeds.
        server.Queue("GET", "/v1/me", c.reply);
        // From the second case on the lobby is already open, and opening it again loads it again.
        Open();
        Frames(2);
        EXPECT_EQ(shown->screen, "lobby");
        ASSERT_TRUE(shown->lobby.fault);
        EXPECT_NE(shown->lobby.fault->message.find(c.says), std::string::npos) << shown->lobby.fault->message;
        EXPECT_TRUE(shown->lobby.fault->canRetry);
        EXPECT_FALSE(shown->lobby.loading);
        EXPECT_EQ(platform->ControlState()["fault"], shown->lobby.fault->message);
        platform->Retry();
        // A Retry-After is waited out first (the press is kept for its end).
        if (c.reply.response.headers.count("retry-after")) Wait(5);
        Frames(2);
        EXPECT_FALSE(shown->lobby.fault);
        EXPECT_EQ(shown->lobby.playerName, "Ann");
    }
}

TEST_F(RemotePlatformTest, ALostTokenLeadsToSignInAndANewGuestCarriesOn) {
    SignedIn();
    // The device still holds its token, but the server no longer knows it. Ann's account stays, so
    // the new guest below needs another name.
    server.ForgetTokens();
    Open();
    Frames(2);
    EXPECT_EQ(shown->screen, "sign_in");
    ASSERT_TRUE(shown->signIn.fault);
    EXPECT_NE(shown->signIn.fault->message.find("session has ended"), std::string::npos);
    EXPECT_EQ(shown->signIn.suggestedName, "Ann");
    // The dead token is removed, so the next start does not try it again; the name is kept to be
    // suggested.
    EXPECT_FALSE(prefs.HasKey(RemoteTournamentPlatform::TokenKey(serverUrl)));
    platform->CreateGuest("Ann 2");
    Frames(2);
    EXPECT_EQ(shown->screen, "lobby");
    EXPECT_EQ(shown->lobby.playerName, "Ann 2");
}

TEST_F(RemotePlatformTest, SigningInWithAPasswordAndAWrongOne) {
    server.AddPlayer("Ann", 300);
    // The account outlives its tokens, so the password is the only way back in.
    server.ForgetTokens();
    Open();
    platform->SignIn("Ann", "wrong");
    Frames();
    ASSERT_TRUE(shown->signIn.fault);
    EXPECT_EQ(shown->signIn.fault->message, "That name and password do not match.");
    platform->SignIn("Ann", "secret-pass");
    Frames(2);
    // The balance of 300 shows that this is the existing account and not a new guest.
    EXPECT_EQ(shown->lobby.balance, 300);
}

TEST_F(RemotePlatformTest, TheBackKeyLeavesEachScreen) {
    SignedIn();
    Open();
    Frames(2);
    platform->SelectTournament(1);
    // Choosing a tournament and going back from it change the screen at once, with no frame
    // between; the leaderboard needs one for its answer.
    EXPECT_EQ(shown->screen, "joining");
    platform->Back();
    EXPECT_EQ(shown->screen, "lobby");
    platform->OpenLeaderboard(3);
    Frames();
    EXPECT_EQ(shown->screen, "leaderboard");
    ASSERT_TRUE(shown->leaderboard.board);
    EXPECT_EQ(shown->leaderboard.board->top.at(0).name, "Zed");
    platform->Back();
    Frames(2);
    EXPECT_EQ(shown->screen, "lobby");
    platform->Back();
    EXPECT_EQ(shown->screen, "none");
    // Exactly one exit, from the last Back: leaving the inner screens told the game nothing.
    EXPECT_EQ(calls, std::vector<std::string>{"exit"});
}

TEST_F(RemotePlatformTest, LeavingTheLobbyMidRequestDropsItsAnswer) {
    SignedIn();
    // Answers now take longer than the single frame below, so the lobby's requests are still
    // waiting when it is left.
    server.delayFrames = 5;
    Open();
    Frames();
    platform->Leave();
    EXPECT_EQ(client->Pending(), 0u) << "the lobby's requests were cancelled";
    // Read after Leave, which may itself change the screen and the count.
    const int shows = shown->shows;
    // Ten frames run well past the delay of 5, so a late answer would have arrived by then.
    Frames(10);
    EXPECT_EQ(shown->shows, shows) << "no screen came back";
}

}  // namespace
}  // namespace tess::test
