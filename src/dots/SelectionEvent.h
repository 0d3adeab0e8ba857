#pragma once

#include "platform/core/ArgEvent.h"
#include "dots/Selection.h"

namespace tess {

// Raised with a chain of dots.
class SelectionEvent : public ArgEvent<Selection> {};

}  // namespace tess
