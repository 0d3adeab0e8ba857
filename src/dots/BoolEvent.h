#pragma once

#include "platform/core/Event.h"

namespace tess {

// Raised with an on/off state.
class BoolEvent : public EventOf<bool> {};

}  // namespace tess
