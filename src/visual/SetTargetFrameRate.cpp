/*
 * Copies its field to the engine once, so later edits to the field have no effect.
 */
#include "visual/SetTargetFrameRate.h"

#include "platform/core/Engine.h"

namespace tess {

void SetTargetFrameRate::Awake() {
    engine().targetFrameRate = targetFrameRate;
}

}  // namespace tess
