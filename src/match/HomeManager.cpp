/*
 * Sets up the home screen whenever it is enabled and routes its buttons. Play loads the game scene
 * directly on the "dev" platform; otherwise it opens the lobby with a delegate that loads that
 * scene when a match begins.
 */
#include "match/HomeManager.h"

#include "analytics/AnalyticsManager.h"
#include "match/Data.h"
#include "match/Links.h"
#include "match/MySkillzMatchDelegate.h"
#include "match/PersistentManager.h"
#include "platform/core/Engine.h"
#include "platform/io/SystemBrowser.h"
#include "platform/sdk/TournamentPlatform.h"

namespace tess {

void HomeManager::OnEnable() {
    PersistentManager::StopLoading(true);
    bool show = !Data::IsFirstLaunch();
    // Views that were not assigned are skipped.
    for (GameObject* view : {pimloView, quorvelView, tutorialButtonView, rateUsButtonView})
        if (view) view->SetActive(show);
}

void HomeManager::OnPlayClick() {
    // Stored before leaving, so the optional buttons show on the next visit even if no match was
    // finished.
    Data::SetIsFirstLaunch(false);
    PersistentManager::StartLoading(false);
    TournamentPlatform& platform = TournamentPlatform::Current();
    // Development mode is recognised by the running platform: without one, play goes straight in.
    if (platform.Kind() == "dev")
        engine().LoadScene(static_cast<int>(Scenes::GamePlay));
    else
        platform.OpenTournamentLobby(std::make_unique<MySkillzMatchDelegate>());
    AnalyticsManager::OnPlayClick();
}

void HomeManager::OnTryPimloClick() { SystemBrowser::Open(Links::PimloSkillzUrl); }

void HomeManager::OnTryQuorvelClick() { SystemBrowser::Open(Links::QuorvelSkillzUrl); }

}  // namespace tess
