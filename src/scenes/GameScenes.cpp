#include "scenes/GameScenes.h"

#include "platform/core/Engine.h"
#include "scenes/Showcase.h"

namespace tess {

void GameScenes::Register(Engine& engine) { engine.Scenes().Register(0, "Init", &Showcase::Build); }

}  // namespace tess
