#pragma once

#include <vector>

#include "platform/core/Object.h"
#include "platform/sdk/LocalPlatformScreens.h"

namespace tess {

class Engine;
class GameObject;
class LocalTournamentPlatform;
class Text;

// The local tournament's own screens, drawn over the game (and over the fader): the lobby with the
// match rules, recent results and best, and the results screen with the final score and its rank.
class LocalPlatformView : public LocalPlatformScreens {
public:
    LocalPlatformView(Engine& engine, LocalTournamentPlatform& platform);
    ~LocalPlatformView() override;
    LocalPlatformView(const LocalPlatformView&) = delete;
    LocalPlatformView& operator=(const LocalPlatformView&) = delete;

    void ShowLobby(const LobbyModel& model) override;
    void UpdateLobby(const LobbyModel& model) override;
    void ShowResults(const ResultsModel& model) override;
    void UpdateResults(const ResultsModel& model) override;
    void Hide() override;

private:
    GameObject* Root();
    GameObject* Clear();
    void ShowHistory(GameObject* card, const std::vector<MatchResult>& results, float top, bool markNewest);
    void ReplaceHistory(const std::vector<MatchResult>& results);

    Engine& engine_;
    LocalTournamentPlatform& platform_;
    Handle<GameObject> root_;
    Handle<GameObject> content_;
    // The lines of the screen up that a later verdict changes.
    Handle<Text> rank_;
    Handle<Text> best_;
    Handle<GameObject> history_;
    float historyTop_ = 0;
    bool historyMarksNewest_ = false;
};

}  // namespace tess
