#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Object.h"
#include "platform/remote/RemotePlatformScreens.h"

namespace tess {

class Button;
class Engine;
class GameObject;
class RemoteTournamentPlatform;
class RetryCountdown;
class Text;
class TextField;

// The tournament server's screens, drawn over the game (and over the fader) in the look of the local
// tournament's: sign-in, lobby, joining, results and leaderboard. A Show for the screen already up
// only changes its labels (and the rows whose tournaments changed), so a press under way still lands.
// Every button calls the platform; the back key does what the platform's Back does.
class RemotePlatformView : public RemotePlatformScreens {
public:
    RemotePlatformView(Engine& engine, RemoteTournamentPlatform& platform);
    ~RemotePlatformView() override;
    RemotePlatformView(const RemotePlatformView&) = delete;
    RemotePlatformView& operator=(const RemotePlatformView&) = delete;

    void ShowSignIn(const SignInModel& model) override;
    void ShowLobby(const RemoteLobbyModel& model) override;
    void ShowJoining(const JoiningModel& model) override;
    void ShowResults(const RemoteResultsModel& model) override;
    void ShowLeaderboard(const LeaderboardModel& model) override;
    void Hide() override;

    // For the control state: the text fields up, where they are (reference pixels) and what they hold
    // (a secret one only its length).
    nlohmann::json ControlState() const;

    // The texts the screens use for a tournament and a match.
    static std::string FormatName(const std::string& format);
    static std::string TimeLeft(std::optional<int64_t> seconds);
    static std::string TournamentLine(const protocol::Tournament& t, const std::string& currency);
    static std::string Money(int64_t amount, const std::string& currency);
    static std::string HistoryState(const protocol::MatchSummary& m);
    // What the results screen says under its headline: what happens next, the payout, the flag's reason.
    static std::string OutcomeDetail(const RemoteResultsModel& model);

private:
    enum class Kind { None, SignIn, Lobby, Joining, Results, Leaderboard };
    struct Fault {
        Handle<GameObject> card;
        Handle<Text> message;
        Handle<GameObject> retry;
        Handle<RetryCountdown> countdown;
    };

    GameObject* Root();
    // The screen's content, built afresh when another screen was up; null when it stays.
    GameObject* Begin(Kind kind);
    Button* BackButton(GameObject* c);
    void BuildFault(GameObject* c, float y);
    void SetFault(const std::optional<FaultNotice>& fault);
    void SetText(const Handle<Text>& label, const std::string& text);
    void SetInteractable(const Handle<Button>& button, bool on);

    void BuildSignIn(GameObject* c, const SignInModel& model);
    void SetPasswordMode(bool on);
    void BuildLobbyRows(const RemoteLobbyModel& model);
    void BuildHistory(const RemoteLobbyModel& model);
    void BuildBoardRows(GameObject* parent, const protocol::Leaderboard& board, float top, int rows,
                        Handle<GameObject>& slot);

    Engine& engine_;
    RemoteTournamentPlatform& platform_;
    Handle<GameObject> root_;
    Handle<GameObject> content_;
    Kind kind_ = Kind::None;
    Fault fault_;
    Handle<Text> status_;  // a line for what is under way ("Loading…")

    // Sign-in
    Handle<TextField> nameField_;
    Handle<TextField> passwordField_;
    Handle<GameObject> passwordBox_;
    Handle<Button> guest_, signIn_, passwordMode_, guestMode_;
    bool passwordMode_on_ = false;
    // Lobby
    Handle<Text> player_, balance_, rating_, unsent_;
    Handle<GameObject> rows_, history_, noTournaments_;
    std::vector<int64_t> rowIds_;
    std::vector<Handle<Text>> rowLines_;
    Handle<Button> refresh_;
    std::string currency_ = "coins";
    // Joining
    Handle<Text> fee_, have_, after_, prize_, afford_;
    Handle<Button> confirm_;
    // Results
    Handle<Text> headline_, detail_, finalScore_, rank_;
    Handle<GameObject> boardCard_, boardRows_;
    Handle<Button> again_;
    // Leaderboard
    Handle<Text> boardHeading_, boardMe_;
    Handle<GameObject> fullBoard_;
};

}  // namespace tess
