/*
 * Hands its own object to the engine as soon as it awakes.
 */
#include "match/DontDestroyOnLoad.h"

#include "platform/core/Engine.h"

namespace tess {

void DontDestroyOnLoad::Awake() { engine().DontDestroyOnLoad(&gameObject()); }

}  // namespace tess
