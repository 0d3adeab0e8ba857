/*
 * Waits in a coroutine, so frames keep running until the Home scene is loaded.
 */
#include "match/InitManager.h"

#include "match/Scenes.h"
#include "platform/core/Engine.h"

namespace tess {

void InitManager::Start() { StartCoroutine(LoadHome()); }

Routine InitManager::LoadHome() {
    co_await WaitForSeconds(1.0);
    engine().LoadScene(static_cast<int>(Scenes::Home));
}

}  // namespace tess
