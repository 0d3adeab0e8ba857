#pragma once

#include <memory>

#include "dots/Action.h"
#include "dots/DotEvent.h"

namespace tess {

// Announces that a dot joined the chain.
class SelectedDotAction : public Action<SelectedDotAction, DotEvent, std::shared_ptr<Dot>> {
protected:
    SelectedDotAction() = default;
};

}  // namespace tess
