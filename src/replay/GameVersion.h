#pragma once

#include <string_view>

namespace tess {

// The version of this build of the game (the project's version in CMake), as input logs name it.
class GameVersion {
public:
    static std::string_view Current();
    // The form a version takes: one to four whole numbers of up to nine digits, joined by dots ("0.1.0").
    static bool IsVersion(std::string_view text);
};

}  // namespace tess
