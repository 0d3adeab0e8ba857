/*
 * Clears a flag on the shared input object, so one instance is enough.
 */
#include "visual/DisableMultiTouch.h"

#include "platform/ui/Input.h"

namespace tess {

void DisableMultiTouch::Awake() {
    Input::Current().multiTouchEnabled = false;
}

}  // namespace tess
