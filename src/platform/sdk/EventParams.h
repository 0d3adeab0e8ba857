#pragma once

#include <map>
#include <string>

namespace tess {

// Named values attached to an app or analytics event.
using EventParams = std::map<std::string, std::string>;

}  // namespace tess
