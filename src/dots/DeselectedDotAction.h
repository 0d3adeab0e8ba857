#pragma once

#include <memory>

#include "dots/Action.h"
#include "dots/DotEvent.h"

namespace tess {

// Announces that a dot left the chain.
class DeselectedDotAction : public Action<DeselectedDotAction, DotEvent, std::shared_ptr<Dot>> {
protected:
    DeselectedDotAction() = default;
};

}  // namespace tess
