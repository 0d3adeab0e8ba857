#pragma once

#include <any>

#include "platform/core/Event.h"

namespace tess {

// Raised with a value of any type; kept for actions without a payload of their own.
class NullEvent : public EventOf<std::any> {};

}  // namespace tess
