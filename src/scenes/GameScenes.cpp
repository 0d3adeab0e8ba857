/*
 * Ties each scene's index and name to the static function that builds it, in the engine's scene
 * registry.
 */
#include "scenes/GameScenes.h"

#include "match/Scenes.h"
#include "platform/core/Engine.h"
#include "scenes/GameOverScene.h"
#include "scenes/GamePlayScene.h"
#include "scenes/HomeScene.h"
#include "scenes/InitScene.h"
#include "scenes/Showcase.h"
#include "platform/core/SceneRegistry.h"

namespace tess {

void GameScenes::Register(Engine& engine) {
    auto& scenes = engine.Scenes();
    scenes.Register(static_cast<int>(Scenes::Init), "Init", &InitScene::Build);
    scenes.Register(static_cast<int>(Scenes::Home), "Home", &HomeScene::Build);
    scenes.Register(static_cast<int>(Scenes::GamePlay), "GamePlay", &GamePlayScene::Build);
    scenes.Register(static_cast<int>(Scenes::GameOver), "GameOver", &GameOverScene::Build);
    // This index is a plain number outside the enum's names, so it must stay different from the
    // four values above.
    scenes.Register(10, "Showcase", &Showcase::Build);
}

}  // namespace tess
