/*
 * Takes down what a match plays at the moment the GamePlay scene loads: seven rule values, the
 * seed and a fresh start of the pointer timings. An accepted load replaces the match before it,
 * while a refused one leaves the earlier values in place.
 */
#include "app/MatchObserver.h"

#include "board/ItemViewManager.h"
#include "match/GameParam.h"
#include "match/Scenes.h"
#include "platform/core/Engine.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/sdk/TournamentPlatform.h"

namespace tess {

// The order must stay that of the values SceneLoaded puts into rules_, since only the index links
// a key to its value.
const std::array<std::string_view, 7>& MatchObserver::RuleKeys() {
    static const std::array<std::string_view, 7> keys = {
        GameParam::DurationKey,          GameParam::TrashesKey,
        GameParam::ShufflesKey,          GameParam::BombsKey,
        GameParam::ScoreSelectedDotKey,  GameParam::ScoreSelectedDotBonusKey,
        GameParam::ScoreAdditionalDotKey};
    return keys;
}

void MatchObserver::SceneLoaded(Engine& engine) {
    if (engine.ActiveSceneIndex() != static_cast<int>(Scenes::GamePlay)) return;
    auto* local = dynamic_cast<LocalTournamentPlatform*>(&TournamentPlatform::Current());
    // With two recorded matches, a count of 2 passes and 3 returns here, before anything is
    // overwritten. Without the local platform there is no count to compare.
    if (local && recordedMatches_ && static_cast<size_t>(local->MatchesStarted()) > *recordedMatches_) return;
    matchBegun_ = true;
    // The platform set the rules as the match began (a development match plays those of its run).
    rules_ = {GameParam::Duration(),
              GameParam::Trashes(),
              GameParam::Shuffles(),
              GameParam::Bombs(),
              GameParam::ScoreSelectedDotValue(),
              GameParam::ScoreSelectedDotBonusValue(),
              GameParam::ScoreAdditionalDotValue()};
    seed_ = headerSeed_;
    if (local && local->MatchInProgress() && local->MatchSeed()) seed_ = *local->MatchSeed();
    timings_.BeginMatch(engine.FrameCount(), engine.FindObjectOfType<ItemViewManager>());
}

}  // namespace tess
