/*
 * Passes a singleton's typed lookup, carried by a plain function pointer, to the current engine's
 * search.
 */
#include "platform/core/Singleton.h"

#include "platform/core/Engine.h"

namespace tess {

Component* FindFirstInLoadedScenes(Component* (*pick)(GameObject&)) {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? engine->FindFirst(pick) : nullptr;
}

}  // namespace tess
