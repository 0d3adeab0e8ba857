/*
 * Passes each enable callback on to the event, without filtering repeats.
 */
#include "visual/OnEnableEvent.h"

namespace tess {

void OnEnableEvent::OnEnable() {
    onEnableEvent.Invoke();
}

}  // namespace tess
