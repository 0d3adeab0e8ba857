#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Random.h"
#include "platform/io/PreferencesStore.h"
#include "platform/net/HttpClient.h"
#include "platform/remote/Outbox.h"
#include "platform/remote/OutboxCourier.h"
#include "platform/remote/RemoteApi.h"
#include "platform/remote/RemotePlatformScreens.h"
#include "platform/sdk/TournamentPlatform.h"
#include "protocol/Matches.h"

namespace tess {

// The ticket a match is played on, told to the game before OnMatchWillBegin so that its input log names
// the match and plays its seed.
struct MatchTicketInfo {
    std::string matchId;  // as --match-id takes it
    uint64_t seed = 0;
    nlohmann::json rules = nlohmann::json::object();
};

struct RemoteTournamentOptions {
    std::string serverUrl;  // "http://127.0.0.1:8090", no path
    // The outbox's folder (outbox.db); empty keeps it in memory.
    std::filesystem::path dataFolder;
    // Where the token and the player's name are kept; null: PreferencesStore::Current().
    PreferencesStore* preferences = nullptr;
    // Told the ticket of every match as it begins (before OnMatchWillBegin).
    std::function<void(const MatchTicketInfo&)> onMatchTicket;
    // The finished match's input log, taken at SubmitFinalScore.
    std::function<std::string()> matchLog;
    // Seconds on a steady clock; the retry and polling waits are measured on it.
    std::function<double()> now;
    RemoteApi::Timeouts timeouts;
    RetrySchedule retries{1, 60};
    double resultPollSeconds = 2;  // first wait between looks at a submitted match, growing to 15 s
    int leaderboardRows = 10;
};

// The tournament platform on a tessaroo-server: signs in (or makes a guest on the first visit), shows
// the lobby with the player's wallet, joins a tournament, plays the ticket's seed and rules, and
// submits the score with the input log through an outbox that outlives the process. No call waits for
// the network: every request's answer is handled in Update, between frames.
//
// Screens: none, sign_in, lobby, joining, results, leaderboard (RemotePlatformScreens).
class RemoteTournamentPlatform final : public TournamentPlatform {
public:
    enum class Screen { None, SignIn, Lobby, Joining, Results, Leaderboard };

    RemoteTournamentPlatform(RemoteTournamentOptions options, std::unique_ptr<HttpClient> client);
    ~RemoteTournamentPlatform() override;

    void OpenTournamentLobby(std::unique_ptr<MatchDelegate> matchDelegate) override;
    bool MatchInProgress() const override { return inProgress_; }
    Rules MatchRules() const override { return rules_; }
    int FairRandomRange(int min, int max) override;
    void ReportRunningScore(int score) override;
    void SubmitFinalScore(int score) override;
    std::string Kind() const override { return "remote"; }
    void Update() override;

    void SetScreens(std::unique_ptr<RemotePlatformScreens> screens);

    // Buttons; each is ignored (with a warning) on a screen that does not have it.
    void CreateGuest(const std::string& name);                          // sign-in
    void SignIn(const std::string& name, const std::string& password);  // sign-in
    void SelectTournament(int64_t tournament);                          // lobby: shows the cost
    void OpenLeaderboard(int64_t tournament);                           // lobby, results
    void Refresh();                                                     // lobby, leaderboard
    void ConfirmJoin();                                                 // joining: pays and plays
    void PlayAgain();                                                   // results: the same tournament
    void Retry();                                                       // where a fault offers it
    void Back();                                                        // the back key
    void Leave();                                                       // closes the screens

    // Where the player's token and name for this server are kept: a token is one server's, and is never
    // sent to another (a data folder may have played on several).
    static std::string TokenKey(std::string_view serverUrl);
    static std::string NameKey(std::string_view serverUrl);

    Screen CurrentScreen() const { return screen_; }
    static std::string_view ScreenName(Screen screen);
    // {"kind": "remote", "screen", "signedIn", "player", "balance", "matchId", "outbox", "lastResult"}
    nlohmann::json ControlState() const;

    const RemoteLobbyModel& Lobby() const { return lobby_; }
    const RemoteResultsModel& Results() const { return results_; }
    const SignInModel& SignInScreen() const { return signIn_; }
    const JoiningModel& Joining() const { return joining_; }
    const LeaderboardModel& LeaderboardScreen() const { return leaderboard_; }
    std::optional<int64_t> CurrentMatch() const { return matchId_; }
    const std::optional<protocol::MatchResult>& LastResult() const { return lastResult_; }
    size_t OutboxSize() const { return outboxSize_; }
    Outbox& Unsent() { return *outbox_; }

private:
    double Now() const;
    PreferencesStore& Prefs() const;
    void Show(Screen screen);
    void ShowCurrent();
    void CancelScreenRequests();
    void SetToken(const std::string& token, const std::string& name);
    void DropToken();
    void ToSignIn(std::optional<FaultNotice> fault);
    void LoadLobby();
    void LoadLeaderboard();
    void Join();
    void StartTicket();
    void BeginMatch(const protocol::Ticket& ticket);
    void SendRunningScore();
    void PollResult();
    void ShowResult(const protocol::MatchResult& result);
    void LoadResultBoard();
    void RefreshOutboxSize();
    // Also notes the wait the server asked for, which a press of Retry honours.
    FaultNotice Notice(const ApiFault& fault);
    std::optional<FaultNotice>* ScreenFault();
    // A fault on a screen request: a lost token goes to sign-in; anything else shows on the screen.
    bool HandleUnauthorized(const ApiFault& fault);
    std::string JoinKeyFor(int64_t tournament);

    void Delivered(const Outbox::Entry& entry, const protocol::MatchResult& result);
    void Deferred(const Outbox::Entry& entry, const ApiFault& fault, double retryIn);
    void Refused(const Outbox::Entry& entry, const ApiFault& fault);

    RemoteTournamentOptions options_;
    std::unique_ptr<HttpClient> client_;
    RemoteApi api_;
    std::unique_ptr<Outbox> outbox_;
    OutboxCourier courier_;
    std::unique_ptr<RemotePlatformScreens> screens_;
    std::unique_ptr<MatchDelegate> delegate_;
    std::vector<std::unique_ptr<MatchDelegate>> retired_;

    Screen screen_ = Screen::None;
    SignInModel signIn_;
    RemoteLobbyModel lobby_;
    JoiningModel joining_;
    RemoteResultsModel results_;
    LeaderboardModel leaderboard_;
    std::function<void()> retry_;  // what Retry does on the screen that is up
    double retryNotBefore_ = -1;   // the end of the server's Retry-After
    double retryDueAt_ = -1;       // a Retry pressed inside that wait goes then

    // Requests the screen that is up waits for; cancelled when it goes.
    std::vector<HttpClient::RequestId> screenRequests_;
    int lobbyAnswersDue_ = 0;

    // The match: joined (matchId_), then started (ticket_), then played.
    std::optional<protocol::Tournament> tournament_;
    std::optional<int64_t> matchId_;
    std::optional<protocol::Ticket> ticket_;
    bool inProgress_ = false;
    Rules rules_;
    Random random_;
    std::optional<int> unsentRunning_;  // the newest running score not sent yet
    bool runningInFlight_ = false;

    std::optional<protocol::MatchResult> lastResult_;
    double resultPollAt_ = -1;  // < 0: no look at the submitted match is due
    double resultPollWait_ = 0;
    bool resultPollInFlight_ = false;
    size_t outboxSize_ = 0;
};

}  // namespace tess
