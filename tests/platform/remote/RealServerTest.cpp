// The remote platform on libcurl against a real tessaroo-server with a verification worker: a guest is
// made, joins a practice tournament, gets a ticket, submits a match the game recorded on that ticket, and
// hears the verified result.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RemotePlatformFixture.h"
#include "platform/net/CurlHttpClient.h"
#include "server/support/ServerHarness.h"

namespace tess::test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Frames at about 100 a second until `done` holds, for at most `seconds`.
template <class Pred>
bool Play(RemoteTournamentPlatform& platform, Pred done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end) return false;
        platform.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(RemotePlatformOnARealServerTest, AGuestPlaysAPracticeMatchAndSeesItVerified) {
    // The game's bot is no person: its matches pass only with the pointer-timing checks off.
    ServerHarness server({.workers = 1, .workerArgs = {"--no-human-checks"}});
    const json rules = {{"time", 6}};
    const auto t = server.Admin(
        {"create-tournament", "--name", "Practice", "--format", "practice", "--rules", rules.dump()});
    ASSERT_TRUE(t.contains("id")) << t.dump() << server.Logs();
    const int64_t tournament = t["id"];

    TestContext context;
    TempFolder folder;
    MemoryPreferencesStore prefs;
    std::optional<MatchTicketInfo> ticket;
    std::string log;
    RemoteTournamentOptions o;
    o.serverUrl = server.BaseUrl();
    o.dataFolder = folder.Path();
    o.preferences = &prefs;
    o.onMatchTicket = [&](const MatchTicketInfo& info) { ticket = info; };
    o.matchLog = [&] { return log; };
    o.resultPollSeconds = 0.5;
    RemoteTournamentPlatform platform(o, std::make_unique<CurlHttpClient>());
    auto shown = std::make_shared<ShownScreens>();
    platform.SetScreens(std::make_unique<RecordingScreens>(shown));
    std::vector<std::string> calls;
    platform.OpenTournamentLobby(std::make_unique<RecordingDelegate>(calls));
    ASSERT_EQ(shown->screen, "sign_in");

    platform.CreateGuest("Remote Ann");
    ASSERT_TRUE(Play(
        platform, [&] { return shown->screen == "lobby" && !shown->lobby.loading; }, 20))
        << platform.ControlState().dump() << server.Logs();
    ASSERT_FALSE(shown->lobby.fault) << shown->lobby.fault->message;
    EXPECT_EQ(shown->lobby.playerName, "Remote Ann");
    EXPECT_FALSE(prefs.GetString(RemoteTournamentPlatform::TokenKey(server.BaseUrl())).empty());
    ASSERT_EQ(shown->lobby.tournaments.size(), 1u);
    EXPECT_EQ(shown->lobby.tournaments[0].format, "practice");

    platform.SelectTournament(tournament);
    platform.ConfirmJoin();
    ASSERT_TRUE(Play(
        platform, [&] { return platform.MatchInProgress(); }, 20))
        << platform.ControlState().dump() << server.Logs();
    const auto ticketAt = Clock::now();
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->rules, rules);
    EXPECT_EQ(calls, std::vector<std::string>{"begin:Practice"});
    EXPECT_EQ(platform.MatchRules(), (TournamentPlatform::Rules{{"time", "6"}}));

    // The game plays the ticket (in a process of its own here) with the ticket's match id in its log.
    const auto match = RecordAutoplay(ticket->seed, ticket->rules, ticket->matchId);
    // The server refuses a match played faster than its own clock ran: frames go on meanwhile.
    const auto playedBy =
        ticketAt + std::chrono::milliseconds(static_cast<int64_t>(match.matchSeconds * 1000) + 300);
    Play(
        platform, [&] { return Clock::now() >= playedBy; }, match.matchSeconds + 5);
    log = match.log;
    platform.SubmitFinalScore(static_cast<int>(match.score));
    EXPECT_EQ(shown->screen, "results");
    EXPECT_EQ(platform.ControlState()["outbox"], 1);

    ASSERT_TRUE(Play(
        platform, [&] { return shown->results.phase == SubmissionPhase::Outcome; }, 90))
        << platform.ControlState().dump() << server.Logs();
    ASSERT_TRUE(shown->results.result);
    EXPECT_EQ(shown->results.result->status, "practice") << json(*shown->results.result).dump();
    EXPECT_EQ(shown->results.result->state, "verified");
    EXPECT_EQ(shown->results.result->verifiedScore, match.score);
    EXPECT_EQ(shown->results.headline, "Verified score " + std::to_string(match.score));
    const auto state = platform.ControlState();
    EXPECT_EQ(state["kind"], "remote");
    EXPECT_EQ(state["outbox"], 0);
    EXPECT_EQ(state["matchId"], std::stoll(ticket->matchId));
    EXPECT_EQ(state["lastResult"]["status"], "practice");
}

}  // namespace
}  // namespace tess::test
