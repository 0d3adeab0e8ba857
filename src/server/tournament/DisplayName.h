#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess::server {

// Display names are shown to opponents and on leaderboards: 1 to 24 characters of valid UTF-8, no
// control, formatting (bidirectional overrides, zero-width), private-use or unassigned-range
// surrogate characters, no leading or trailing space, no runs of spaces.
class DisplayName {
public:
    static constexpr size_t MaxCharacters = 24;
    // Null when the name is acceptable; otherwise why not, in words for the player.
    static std::optional<std::string> Problem(std::string_view name);
};

}  // namespace tess::server
