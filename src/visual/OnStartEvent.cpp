/*
 * Passes the start callback on, so listeners must subscribe before it runs.
 */
#include "visual/OnStartEvent.h"

namespace tess {

void OnStartEvent::Start() {
    onStartEvent.Invoke();
}

}  // namespace tess
