/*
 * Gives the version compiled in as TESS_GAME_VERSION and tests a text for the version form in one
 * pass.
 */
#include "replay/GameVersion.h"

#ifndef TESS_GAME_VERSION
#error "TESS_GAME_VERSION must name the project's version (set by src/replay/CMakeLists.txt)"
#endif

namespace tess {

std::string_view GameVersion::Current() {
    return TESS_GAME_VERSION;
}

bool GameVersion::IsVersion(std::string_view text) {
    int parts = 0;
    size_t digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0) return false;
            ++parts;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > 9) return false;
        } else {
            return false;
        }
    }
    return digits > 0 && parts < 4;
}

}  // namespace tess
