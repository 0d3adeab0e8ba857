#pragma once

#include <memory>

#include "dots/Action.h"
#include "dots/DotEvent.h"

namespace tess {

// Asks to take a dot off the end of the chain (the pointer went back toward the previous dot).
class TryDeselectDotAction : public Action<TryDeselectDotAction, DotEvent, std::shared_ptr<Dot>> {
protected:
    TryDeselectDotAction() = default;
};

}  // namespace tess
