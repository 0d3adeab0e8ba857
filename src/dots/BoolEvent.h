#pragma once

#include "platform/core/ArgEvent.h"

namespace tess {

// Raised with an on/off state.
class BoolEvent : public ArgEvent<bool> {};

}  // namespace tess
