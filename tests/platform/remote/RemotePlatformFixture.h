/*
 * Runs the remote tournament platform without a network: a fake client passes its requests to an
 * in-memory server, and tests drive it by calling Update frame by frame. What the platform shows
 * goes into a shared record, and what it tells the game goes into a list of strings. The
 * preferences, data folder, server and clock belong to the fixture and outlive each platform, so a
 * restart behaves like a new run of the game on the same device.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeTournamentServer.h"
#include "platform/io/MemoryPreferencesStore.h"
#include "platform/net/FakeHttpClient.h"
#include "platform/remote/RemoteTournamentPlatform.h"
#include "support/TempFolder.h"
#include "support/TestContext.h"

namespace tess::test {

// What the platform last put on the screen.
struct ShownScreens {
    std::string screen = "none";
    // Counts hides as well as shows, so an unchanged count means the platform touched no screen at
    // all.
    int shows = 0;
    SignInModel signIn;
    RemoteLobbyModel lobby;
    JoiningModel joining;
    RemoteResultsModel results;
    LeaderboardModel leaderboard;
};

// Showing one screen leaves the other models as they were, so check the screen name before
// trusting a model.
class RecordingScreens final : public RemotePlatformScreens {
public:
    explicit RecordingScreens(std::shared_ptr<ShownScreens> shown) : shown_(std::move(shown)) {}
    void ShowSignIn(const SignInModel& m) override { Set("sign_in").signIn = m; }
    void ShowLobby(const RemoteLobbyModel& m) override { Set("lobby").lobby = m; }
    void ShowJoining(const JoiningModel& m) override { Set("joining").joining = m; }
    void ShowResults(const RemoteResultsModel& m) override { Set("results").results = m; }
    void ShowLeaderboard(const LeaderboardModel& m) override { Set("leaderboard").leaderboard = m; }
    void Hide() override { Set("none"); }

private:
    ShownScreens& Set(const char* screen) {
        shown_->screen = screen;
        ++shown_->shows;
        return *shown_;
    }
    std::shared_ptr<ShownScreens> shown_;
};

class RecordingDelegate final : public MatchDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& calls) : calls_(calls) {}
    void OnMatchWillBegin(const MatchInfo& info) override { calls_.push_back("begin:" + info.name); }
    void OnSkillzWillExit() override { calls_.push_back("exit"); }

private:
    // A reference to the fixture's list: delegates from successive opens add to the same one, in
    // order.
    std::vector<std::string>& calls_;
};

// The remote platform on a fake client and a fake server, driven frame by frame on a clock of the test's.
class RemotePlatformTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    void Start() {
        auto fake = std::make_unique<FakeHttpClient>();
        fake->SetHandler(server.Handler());
        // Taken before the client is moved into the platform, which then owns it; the pointer is
        // good only until that platform is destroyed.
        client = fake.get();
        RemoteTournamentOptions o;
        o.serverUrl = serverUrl;
        o.dataFolder = folder.Path();
        o.preferences = &prefs;
        o.onMatchTicket = [this](const MatchTicketInfo& t) {
            calls.push_back("ticket:" + t.matchId + ":" + std::to_string(t.seed));
        };
        // Log and clock are read at each call, so a test can change them while the platform runs.
        o.matchLog = [this] { return log; };
        o.now = [this] { return clock; };
        platform = std::make_unique<RemoteTournamentPlatform>(o, std::move(fake));
        // A fresh record for each start, while calls keeps growing across restarts.
        shown = std::make_shared<ShownScreens>();
        platform->SetScreens(std::make_unique<RecordingScreens>(shown));
    }
    // The game stops (or dies) and starts again on the same data folder.
    void Restart() {
        // Destroyed first, so the old platform has let go of the data folder before the new one
        // opens it.
        platform.reset();
        Start();
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) platform->Update();
    }
    // Game time passes, then a frame.
    void Wait(double seconds) {
        // The clock moves before the frame, so that Update already sees the new time.
        clock += seconds;
        Frames();
    }
    std::string SignedIn(const std::string& name = "Ann", int64_t balance = 1000) {
        const std::string token = server.AddPlayer(name, balance);
        prefs.SetString(RemoteTournamentPlatform::TokenKey(serverUrl), token);
        prefs.SetString(RemoteTournamentPlatform::NameKey(serverUrl), name);
        // The token is read at start: begin again with it.
        Restart();
        return token;
    }
    void Open() { platform->OpenTournamentLobby(std::make_unique<RecordingDelegate>(calls)); }
    // From the lobby into a match of this tournament (signed in already).
    void PlayIn(int64_t tournament) {
        // Two frames load the lobby and four carry the join through to the match. A failed
        // assertion here ends only this helper, not the calling test.
        Open();
        Frames(2);
        platform->SelectTournament(tournament);
        platform->ConfirmJoin();
        Frames(4);
        ASSERT_TRUE(platform->MatchInProgress()) << platform->ControlState().dump();
    }
    std::string SubmitPath() const {
        // Needs a current match: the value is dereferenced unchecked.
        return "/v1/matches/" + std::to_string(*platform->CurrentMatch()) + "/submit";
    }

    TestContext context;
    TempFolder folder;
    MemoryPreferencesStore prefs;
    FakeTournamentServer server;
    double clock = 100;
    std::string serverUrl = "http://server.test";
    FakeHttpClient* client = nullptr;
    std::unique_ptr<RemoteTournamentPlatform> platform;
    std::shared_ptr<ShownScreens> shown;
    std::vector<std::string> calls;
    std::string log = "{\"kind\":\"header\",\"matchId\":\"100\"}\n{\"kind\":\"frame\",\"n\":1}\n";
};

}  // namespace tess::test
