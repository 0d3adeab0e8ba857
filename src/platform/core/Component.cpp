#include "platform/core/Component.h"

#include "platform/core/GameObject.h"

namespace tess {

Transform& Component::transform() const { return owner_->transform; }
Engine& Component::engine() const { return owner_->engine(); }

void Component::SetCountsAsRaycastTarget(bool on) {
    if (raycastTarget_ == on) return;
    raycastTarget_ = on;
    // Before it is attached the object takes the flag as it finds it.
    if (owner_) {
        owner_->ownRaycastTargets_ += on ? 1 : -1;
        owner_->AddRaycastTargets(on ? 1 : -1);
    }
}

}  // namespace tess
