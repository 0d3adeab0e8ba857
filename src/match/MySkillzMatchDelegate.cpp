/*
 * Answers the platform's callbacks with scene loads. The rules are stored before the game scene is
 * loaded, because Data::Init copies its time and allowances from GameParam.
 */
#include "match/MySkillzMatchDelegate.h"

#include "analytics/AnalyticsManager.h"
#include "match/GameParam.h"
#include "match/Scenes.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/sdk/AnalyticsService.h"

namespace tess {

void MySkillzMatchDelegate::OnMatchWillBegin(const MatchInfo& matchInfo) {
    GameParam::InitWith(TournamentPlatform::Current().MatchRules());
    // An unset cash flag counts as not cash and is reported as "Game".
    bool cash = matchInfo.isCash.has_value() && *matchInfo.isCash;
    AnalyticsService::Current().AnalyticsCustomEvent(cash ? "Pro Game" : "Game", {});
    AnalyticsManager::OnMatchBegin(matchInfo);
    Trace::Emit("match", {{"name", matchInfo.name}});
    Engine::Current().LoadScene(static_cast<int>(Scenes::GamePlay));
}

void MySkillzMatchDelegate::OnSkillzWillExit() { Engine::Current().LoadScene(static_cast<int>(Scenes::Home)); }

}  // namespace tess
