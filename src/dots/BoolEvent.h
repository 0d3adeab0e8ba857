#pragma once

#include "dots/ArgEvent.h"

namespace tess {

// Raised with an on/off state.
class BoolEvent : public ArgEvent<bool> {};

}  // namespace tess
