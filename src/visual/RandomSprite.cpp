/*
 * Awake draws one index into sprites, or returns before drawing when the list or view is missing.
 */
#include "visual/RandomSprite.h"

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace tess {

void RandomSprite::Awake() {
    if (sprites.empty() || !view) return;
    view->sprite = sprites[size_t(engine().Rand().Range(0, int(sprites.size())))];
}

}  // namespace tess
