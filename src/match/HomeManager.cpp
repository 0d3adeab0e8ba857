/*
 * Turns the home screen's taps into scene loads, lobby calls and browser pages. A promotion tap
 * goes through AskToOpen, which parks the address in pendingUrl_ until an answer uses or drops it.
 * Play raises the fader first, and OnEnable fades it out again.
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
#include "platform/ui/Text.h"

namespace tess {

void HomeManager::OnEnable() {
    PersistentManager::StopLoading(true);
    bool show = !Data::IsFirstLaunch();
    // Views left unset are skipped.
    for (GameObject* view : {pimloView, quorvelView, tutorialButtonView, rateUsButtonView})
        if (view) view->SetActive(show);
}

void HomeManager::OnPlayClick() {
    Data::SetIsFirstLaunch(false);
    // Not smooth: the screen is already opaque when the load or lobby call below runs.
    PersistentManager::StartLoading(false);
    TournamentPlatform& platform = TournamentPlatform::Current();
    // Development mode is recognised by the running platform: without one, play goes straight in.
    if (platform.Kind() == "dev")
        engine().LoadScene(static_cast<int>(Scenes::GamePlay));
    else
        platform.OpenTournamentLobby(std::make_unique<MySkillzMatchDelegate>());
    AnalyticsManager::OnPlayClick();
}

void HomeManager::OnTryPimloClick() {
    AskToOpen(Links::PimloSkillzUrl, "Pimlo");
}

void HomeManager::OnTryQuorvelClick() {
    AskToOpen(Links::QuorvelSkillzUrl, "Quorvel");
}

void HomeManager::AskToOpen(const char* url, const std::string& game) {
    // With no question view nobody could answer, so the page opens directly.
    if (!promoConfirmView) {
        SystemBrowser::Open(url);
        return;
    }
    // A later promotion tap overwrites this, so Open follows the latest question.
    pendingUrl_ = url;
    if (promoQuestion) promoQuestion->text = "Open " + game + "'s page?";
    promoConfirmView->SetActive(true);
}

void HomeManager::OnPromoOpenClick() {
    if (promoConfirmView) promoConfirmView->SetActive(false);
    // Empty once answered: a second Open tap does nothing.
    if (!pendingUrl_.empty()) SystemBrowser::Open(pendingUrl_);
    pendingUrl_.clear();
}

void HomeManager::OnPromoStayClick() {
    if (promoConfirmView) promoConfirmView->SetActive(false);
    pendingUrl_.clear();
}

bool HomeManager::OnBackKey() {
    // False tells the caller that Back was not used here.
    if (!promoConfirmView || !promoConfirmView->ActiveSelf()) return false;
    OnPromoStayClick();
    return true;
}

}  // namespace tess
