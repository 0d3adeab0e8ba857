#pragma once

#include "platform/core/Event.h"
#include "dots/Selection.h"

namespace tess {

// Raised with a chain of dots.
class SelectionEvent : public EventOf<Selection> {};

}  // namespace tess
