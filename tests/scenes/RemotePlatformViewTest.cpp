// The tournament server's screens as the remote platform drives them, pressed through the real pointer
// path, over a scripted client.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/io/MemoryPreferencesStore.h"
#include "platform/net/FakeHttpClient.h"
#include "platform/remote/RemoteTournamentPlatform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "scenes/RemotePlatformView.h"
#include "support/EngineFixture.h"
#include "visual/AndroidBackButton.h"

namespace tess::test {
namespace {

using nlohmann::json;
using F = FakeHttpClient;

// Ignores the start of a match and counts exits. The platform takes ownership of the delegate, so
// the count lives in the test's own int, which must outlive it.
class NoDelegate final : public MatchDelegate {
public:
    explicit NoDelegate(int& exits) : exits_(exits) {}
    void OnMatchWillBegin(const MatchInfo&) override {}
    void OnSkillzWillExit() override { ++exits_; }

private:
    int& exits_;
};

// Runs the real platform and view over a fake HTTP client. A test presses through In(), Frames()
// lets the engine and then the platform move on, requests are answered by Answer(), and the
// outcome is read from the objects on screen. The platform owns both client and view; the raw
// pointers kept here are good until TearDown resets it.
class RemotePlatformViewTest : public EngineFixture {
protected:
    void SetUp() override {
        events_ = std::make_unique<EventSystem>(engine);
        // Stored before the platform exists, under keys made from the server's address, which must
        // match serverUrl below. With a token the lobby opens directly; without one the sign-in
        // screen comes first.
        if (signedIn) prefs.SetString(RemoteTournamentPlatform::TokenKey("http://server.test"), "token-1");
        prefs.SetString(RemoteTournamentPlatform::NameKey("http://server.test"), "Ann");
        Spawn<AndroidBackButton>("Back");
        auto fake = std::make_unique<FakeHttpClient>();
        // Taken before the move below, which leaves the unique_ptr empty.
        client = fake.get();
        // The handler reads the fixture's members at the time of each request, so a test can
        // change balance, tournaments or faults and see it in the next answer.
        fake->SetHandler([this](const HttpRequest& r) { return Answer(r); });
        RemoteTournamentOptions o;
        o.serverUrl = "http://server.test";
        o.preferences = &prefs;
        // The platform's time stands still until a test moves clock, whatever number of frames is
        // run.
        o.now = [this] { return clock; };
        platform = std::make_unique<RemoteTournamentPlatform>(o, std::move(fake));
        auto view = std::make_unique<RemotePlatformView>(engine, *platform);
        // The local unique_ptr hides the member of the same name, hence this->.
        this->view = view.get();
        platform->SetScreens(std::move(view));
    }
    void TearDown() override {
        // The platform goes first, taking the view and the client with it, while the event system
        // and the engine are still there.
        platform.reset();
        events_.reset();
    }

    // Looks for a fault under "METHOD /path", such as "GET /v1/me", before the normal answers. A
    // fault is used once and then erased, so the next request to the same path succeeds again,
    // which is what the retry test relies on.
    F::Reply Answer(const HttpRequest& r) {
        const std::string path = F::PathOf(r.url);
        if (auto it = faults.find(r.method + " " + path); it != faults.end()) {
            // Copied out first: erase destroys the entry that the iterator points to.
            F::Reply reply = it->second;
            faults.erase(it);
            return reply;
        }
        if (path == "/v1/me")
            return F::Json(200, {{"id", 1},
                                 {"name", "Ann"},
                                 {"balance", balance},
                                 {"currency", "coins"},
                                 {"rating", 1520},
                                 {"ratedMatches", 3},
                                 {"hasPassword", false},
                                 {"history", json::array()}});
        // Making a guest never gets an answer, which holds the sign-in screen in its waiting state
        // for as long as a test wants to look at it.
        if (path == "/v1/players") return F::Hang();
        if (path == "/v1/tournaments")
            return F::Json(200, {{"currency", "coins"}, {"tournaments", tournaments}});
        return F::Error(404, "not_found");
    }

    // A frame of the game, then the platform between frames, as the game runs them.
    void Frames(int n = 1) {
        // The order matters to what a test sees: a press is handled in Step, the platform acts on
        // it in Update, and changes Update makes are followed by another Step only on the next
        // round. That is why several tests run two or three frames after an action.
        for (int i = 0; i < n; ++i) {
            Step();
            platform->Update();
        }
    }
    Input& In() { return events_->input(); }
    GameObject* Object(const std::string& name) const { return engine.Find(name); }
    Vec2 CentreOf(const std::string& name) const {
        GameObject* go = Object(name);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the next line keeps the null from being followed. The caller then presses at
        // the origin.
        EXPECT_NE(go, nullptr) << name;
        if (!go) return {};
        // Corners 0 and 2 lie diagonally opposite, so their mean is the centre, converted to the
        // reference pixels that PushPointer is given.
        const auto corners = go->GetComponent<RectTransform>()->GetWorldCorners();
        return Canvas::WorldToReference(((corners[0] + corners[2]) * 0.5f).XY());
    }
    // Both halves of the press are queued before one frame runs. A press that must last longer is
    // pushed by hand, as the refresh test does.
    void Tap(const std::string& name) {
        const Vec2 at = CentreOf(name);
        In().PushPointer(InputAction::Down, at);
        In().PushPointer(InputAction::Up, at);
        Frames();
    }
    std::string TextOf(const std::string& name) const {
        GameObject* go = Object(name);
        Text* text = go ? go->GetComponent<Text>() : nullptr;
        return text ? text->text : "<none>";
    }
    // A missing object or button also counts as not interactable, so a check for false does not
    // prove that the button is there.
    bool Interactable(const std::string& name) const {
        GameObject* go = Object(name);
        Button* b = go ? go->GetComponent<Button>() : nullptr;
        return b && b->IsInteractable();
    }
    void BackKey() {
        In().PushKey(InputAction::Down, "escape");
        In().PushKey(InputAction::Up, "escape");
        Frames();
    }
    // Needs a stored token, or the platform stops at sign-in. The frames give the lobby's requests
    // time to go out and be answered. A failed ASSERT in here returns from this helper only; the
    // calling test carries on.
    void OpenLobby() {
        platform->OpenTournamentLobby(std::make_unique<NoDelegate>(exits));
        Frames(3);
        ASSERT_EQ(platform->CurrentScreen(), RemoteTournamentPlatform::Screen::Lobby);
    }

    // Read during SetUp, so a derived fixture has to change it before it calls the base.
    bool signedIn = true;
    std::unique_ptr<EventSystem> events_;
    MemoryPreferencesStore prefs;
    FakeHttpClient* client = nullptr;
    std::unique_ptr<RemoteTournamentPlatform> platform;
    RemotePlatformView* view = nullptr;
    double clock = 100;
    int exits = 0;
    int64_t balance = 1000;
    std::map<std::string, F::Reply> faults;
    // Chosen around the balance of 1000: the first entry fee of 100 can be paid, the second of
    // 2000 cannot. The formats differ too, since a leaderboard has a board to open and a head to
    // head has none.
    json tournaments = json::array({{{"id", 1},
                                     {"name", "Daily duel"},
                                     {"format", "head_to_head"},
                                     {"entryFee", 100},
                                     {"prize", 180},
                                     {"rules", json::object()},
                                     {"state", "open"},
                                     {"secondsLeft", 5400},
                                     {"players", 3}},
                                    {{"id", 3},
                                     {"name", "Big board"},
                                     {"format", "leaderboard"},
                                     {"entryFee", 2000},
                                     {"prize", 900},
                                     {"rules", json::object()},
                                     {"state", "open"},
                                     {"secondsLeft", nullptr},
                                     {"players", 1}}});
};

TEST_F(RemotePlatformViewTest, TheLobbyShowsTheWalletAndEachTournamentsTerms) {
    OpenLobby();
    EXPECT_EQ(TextOf("Player"), "Ann");
    EXPECT_EQ(TextOf("Balance"), "1,000 coins");
    EXPECT_EQ(TextOf("Rating"), "Rating 1,520");
    GameObject* duel = Object("lobby_tournament_1");
    ASSERT_NE(duel, nullptr);
    // 5400 seconds is 1 h 30 min.
    EXPECT_EQ(duel->FindChild("Line")->GetComponent<Text>()->text,
              "Entry 100 coins   Prize 180 coins   3 players   1 h 30 min left");
    EXPECT_EQ(duel->FindChild("Format")->GetComponent<Text>()->text, "Head to head");
    EXPECT_NE(Object("lobby_board_3"), nullptr) << "a leaderboard's board is a press away";
    EXPECT_EQ(Object("lobby_board_1"), nullptr);
    EXPECT_EQ(TextOf("NoMatches"), "No matches yet");
}

TEST_F(RemotePlatformViewTest, ARefreshedLobbyKeepsItsRowsSoAPressUnderWayLands) {
    OpenLobby();
    // The pointer is kept to tell an updated row from a new one with the same name.
    GameObject* row = Object("lobby_tournament_1");
    const Vec2 at = CentreOf("lobby_tournament_1");
    // Just the Down: the finger stays on the row through the refresh, and the Up comes at the same
    // spot further on.
    In().PushPointer(InputAction::Down, at);
    Frames();
    // The answers of a refresh arrive while the finger is down: the numbers change in place.
    tournaments[0]["players"] = 4;
    balance = 900;
    platform->Refresh();
    Frames(3);
    // Identity is what counts here. A rebuilt row would not be the object that got the Down, and
    // the Up could not complete the press.
    EXPECT_EQ(Object("lobby_tournament_1"), row) << "the row was rebuilt under the finger";
    EXPECT_EQ(row->FindChild("Line")->GetComponent<Text>()->text.find("4 players") != std::string::npos,
              true);
    EXPECT_EQ(TextOf("Balance"), "900 coins");
    In().PushPointer(InputAction::Up, at);
    Frames();
    EXPECT_EQ(platform->CurrentScreen(), RemoteTournamentPlatform::Screen::Joining);
    EXPECT_EQ(TextOf("Heading"), "Daily duel");
}

TEST_F(RemotePlatformViewTest, JoiningSaysWhatItCostsAndWhenTheWalletIsShort) {
    struct Case {
        const char* row;
        bool canPlay;
        std::string after, afford;
    };
    // 1000 less the fee of 100 leaves 900. Against a fee of 2000 the wallet is 1000 short, so
    // there is no balance afterwards to show, the shortfall is named and the confirm button is
    // off.
    const Case cases[] = {
        {"lobby_tournament_1", true, "900 coins", ""},
        {"lobby_tournament_3", false, "-", "Not enough coins: you need 1,000 coins more."},
    };
    OpenLobby();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Tap(c.row);
        ASSERT_EQ(platform->CurrentScreen(), RemoteTournamentPlatform::Screen::Joining);
        EXPECT_EQ(Object("After")->FindChild("Value")->GetComponent<Text>()->text, c.after);
        EXPECT_EQ(TextOf("Afford"), c.afford);
        EXPECT_EQ(Interactable("joining_confirm"), c.canPlay);
        // Back, by the key, as from the local lobby.
        BackKey();
        Frames(3);
        // Each case has to end in the lobby, because the next one taps a lobby row.
        ASSERT_EQ(platform->CurrentScreen(), RemoteTournamentPlatform::Screen::Lobby);
    }
    // Back from the lobby leaves the platform's screens.
    BackKey();
    EXPECT_EQ(platform->CurrentScreen(), RemoteTournamentPlatform::Screen::None);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(AndroidBackButton::aboveScenes()) << "with no screen up, the scenes take the key";
}

TEST_F(RemotePlatformViewTest, AFaultShowsItsWordsWithRetryOnlyWhereRetryHelps) {
    OpenLobby();
    EXPECT_FALSE(Object("Fault"));
    F::Reply limited = F::Error(429, "rate_limited", "");
    // The answer asks for a wait of 3 seconds, which becomes both the number in the message and
    // the start of the countdown.
    limited.response.headers["retry-after"] = "3";
    // Set after the lobby has loaded, so it meets the request that the refresh sends. It serves
    // once, leaving the retry a normal answer.
    faults["GET /v1/me"] = limited;
    Tap("lobby_refresh");
    Frames(2);
    ASSERT_NE(Object("Fault"), nullptr);
    EXPECT_EQ(TextOf("FaultMessage"), "Too many requests for now. Try again in 3 seconds.");
    ASSERT_NE(Object("remote_retry"), nullptr);
    // Pressed inside the server's wait: the card counts down to when it asks again.
    Tap("remote_retry");
    EXPECT_EQ(TextOf("FaultCountdown"), "Trying again in 3 s");
    // The card's countdown runs on frames: 60 of them take it from 3 to 2 although clock has not
    // moved.
    Frames(60);
    EXPECT_EQ(TextOf("FaultCountdown"), "Trying again in 2 s");
    // The wait itself is measured on clock, so no number of frames would end it. Moving it by 3
    // lets the kept press go out, and the account request now succeeds and clears the card.
    clock += 3;
    Frames(3);
    EXPECT_FALSE(Object("Fault")) << "the kept press went at the wait's end";

    // A refusal that asking again cannot change has no Retry.
    RemoteLobbyModel refused;
    // Given straight to the view, with no request behind it: a message, no retry and no wait.
    refused.fault = FaultNotice{"This tournament is not open any more.", false, std::nullopt};
    view->ShowLobby(refused);
    Frames();
    ASSERT_NE(Object("Fault"), nullptr);
    EXPECT_EQ(Object("remote_retry"), nullptr);
    EXPECT_EQ(TextOf("FaultCountdown"), "");
}

TEST_F(RemotePlatformViewTest, TheResultsScreenFollowsTheSubmissionToItsOutcome) {
    RemoteResultsModel model;
    model.tournamentName = "Daily duel";
    model.finalScore = 1234;
    model.headline = "Sending…";
    // The results tests feed the view directly, so the platform's own submission steps play no
    // part and a phase can be shown in any order.
    view->ShowResults(model);
    Frames();
    // Kept to check after every update that the button is still the same object.
    GameObject* again = Object("results_again");
    EXPECT_EQ(TextOf("FinalScore"), "1,234");
    EXPECT_EQ(TextOf("Headline"), "Sending…");
    // The phase is still the model's default here; the cases below set it to a later one, and from
    // then on the button is expected to work.
    EXPECT_FALSE(Interactable("results_again")) << "no new match before this one is the server's";

    struct Case {
        SubmissionPhase phase;
        const char* status;
        std::string detail;
    };
    // The first two details follow from the phase. For an outcome the status decides which figures
    // are used: the payout of 180 for a win, the entry fee of 100 for a loss, the flag's own words
    // for a flagged match.
    const Case cases[] = {
        {SubmissionPhase::Verifying, "verifying", "The server replays your match to check the score."},
        {SubmissionPhase::WaitingForOpponent, "waiting_for_opponent",
         "Your score is verified. The result comes once your opponent has played."},
        {SubmissionPhase::Outcome, "won", "+180 coins to your wallet"},
        {SubmissionPhase::Outcome, "lost", "Your entry fee of 100 coins is spent"},
        {SubmissionPhase::Outcome, "flagged", "Why: the running score went down in the replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A fresh result for each case, so that the win's payout does not carry over into the
        // loss. The model around it is reused, as it would be for one submission moving forward.
        protocol::MatchResult r;
        r.status = c.status;
        r.entryFee = 100;
        if (std::string(c.status) == "won") r.payout = 180;
        if (std::string(c.status) == "flagged")
            r.flags.push_back({"running_score_down", "the running score went down in the replay"});
        model.phase = c.phase;
        model.result = r;
        model.headline = c.status;
        view->ShowResults(model);
        Frames();
        EXPECT_EQ(TextOf("Headline"), c.status);
        EXPECT_EQ(TextOf("Detail"), c.detail);
        EXPECT_TRUE(Interactable("results_again"));
        EXPECT_EQ(Object("results_again"), again) << "the same screen changes its labels in place";
    }
    // A leaderboard's rank and the top of the board, once decided.
    protocol::Leaderboard board;
    board.top = {{1, "Zed", 5000, 9}, {2, "Ann", 1234, 1}};
    board.me = protocol::LeaderboardRow{2, "Ann", 1234, std::nullopt};
    // The rank comes from the player's own row and the total from this count, not from the length
    // of the top list, which holds two rows here.
    board.rankedPlayers = 7;
    model.leaderboard = board;
    view->ShowResults(model);
    Frames();
    EXPECT_EQ(TextOf("Rank"), "Rank 2 of 7");
}

// The same fixture without a stored token, so opening the platform leads to the sign-in screen.
// The last used name is still in the preferences.
class RemoteSignInViewTest : public RemotePlatformViewTest {
protected:
    void SetUp() override {
        signedIn = false;
        RemotePlatformViewTest::SetUp();
    }
};

TEST_F(RemoteSignInViewTest, TheNameFieldTakesTypedTextAndOneTapMakesTheGuest) {
    // OpenLobby is no use here, since it asserts that the lobby is reached.
    platform->OpenTournamentLobby(std::make_unique<NoDelegate>(exits));
    Frames();
    ASSERT_EQ(platform->CurrentScreen(), RemoteTournamentPlatform::Screen::SignIn);
    // This pointer is used again after the switch to the password mode and back, so the name field
    // has to survive both switches.
    TextField* name = Object("remote_name")->GetComponent<TextField>();
    EXPECT_EQ(name->text, "Ann") << "the last name used here is offered";
    EXPECT_EQ(Object("remote_password"), nullptr) << "a password only when asked for";

    // The password path: its field never reports or shows what it holds, nor keeps it when left.
    Tap("remote_password_mode");
    ASSERT_NE(Object("remote_password"), nullptr);
    Tap("remote_password");
    In().PushText("s3cret");
    Frames();
    // Fields are listed with the name first and the password second. For the password the text is
    // null and just its length of 6 is told.
    json fields = view->ControlState()["fields"];
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1]["text"], nullptr);
    EXPECT_EQ(fields[1]["length"], 6);
    EXPECT_EQ(Object("remote_password")->FindChild("Text")->GetComponent<Text>()->text.find("s3cret"),
              std::string::npos);
    Tap("remote_guest_mode");
    EXPECT_EQ(Object("remote_password"), nullptr);
    EXPECT_EQ(view->ControlState()["fields"].size(), 1u);

    Tap("remote_name");
    EXPECT_TRUE(name->Focused());
    // Ann loses its last letter and becomes An; typing nie then makes Annie. The frame between the
    // two lets the deletion be handled before the new text is queued.
    In().PushKey(InputAction::Down, "backspace");
    In().PushKey(InputAction::Up, "backspace");
    Frames();
    In().PushText("nie");
    Frames();
    EXPECT_EQ(name->text, "Annie");
    EXPECT_EQ(view->ControlState()["fields"][0]["text"], "Annie");
    // One tap does two things: it takes the focus from the name field and sends the request with
    // the name as edited.
    Tap("remote_guest");
    EXPECT_FALSE(name->Focused()) << "a press elsewhere lets go of the keyboard";
    ASSERT_EQ(client->Count("POST", "/v1/players"), 1);
    EXPECT_EQ(json::parse(client->Sent().back().body)["name"], "Annie");
    EXPECT_FALSE(Interactable("remote_guest")) << "one guest per press";
    EXPECT_EQ(TextOf("Status"), "Signing in…");
    // The first request is still unanswered, so the button is off and this tap must not send a
    // second one; the count stays at 1.
    Tap("remote_guest");
    EXPECT_EQ(client->Count("POST", "/v1/players"), 1);
}

}  // namespace
}  // namespace tess::test
