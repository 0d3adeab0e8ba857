#pragma once

#include <memory>

#include "dots/Action.h"
#include "dots/DotEvent.h"

namespace tess {

// Asks to add a dot to the chain (pressing on a dot, or entering one while the pointer is held).
class TrySelectDotAction : public Action<TrySelectDotAction, DotEvent, std::shared_ptr<Dot>> {
protected:
    TrySelectDotAction() = default;
};

}  // namespace tess
