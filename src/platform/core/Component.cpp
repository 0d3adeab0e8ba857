#include "platform/core/Component.h"

#include "platform/core/GameObject.h"

namespace tess {

Transform& Component::transform() const { return owner_->transform; }
Engine& Component::engine() const { return owner_->engine(); }

}  // namespace tess
