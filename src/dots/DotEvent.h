#pragma once

#include <memory>

#include "platform/core/Event.h"
#include "match/Dot.h"

namespace tess {

// Raised with one dot of the grid (the grid's own shared dot, so listeners can compare by identity).
class DotEvent : public EventOf<std::shared_ptr<Dot>> {};

}  // namespace tess
