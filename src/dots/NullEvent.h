#pragma once

#include <any>

#include "platform/core/ArgEvent.h"

namespace tess {

// Raised with a value of any type; kept for actions without a payload of their own.
class NullEvent : public ArgEvent<std::any> {};

}  // namespace tess
