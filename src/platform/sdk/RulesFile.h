#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/sdk/TournamentPlatform.h"

namespace tess {

// The local platform's match rules: built-in defaults, optionally overridden by a JSON file such as
//   {"time": 90, "trashes": "3", "bombs": 1}
// Only the seven rule keys are taken; each value must be a number or a string and is handed to the game
// in its text form. Anything else (another key, a value of another kind) is reported and skipped; a
// missing, unreadable or malformed file is reported and the defaults apply.
class RulesFile {
public:
    using Rules = TournamentPlatform::Rules;

    // Files larger than this, or nested deeper than this, are not rules files.
    static constexpr std::uintmax_t MaxFileBytes = 64 * 1024;
    static constexpr int MaxNesting = 16;

    // time 120, trashes 2, shuffles 2, bombs 0, and 10 for each of the three dot score values.
    static Rules Defaults();
    static bool IsRuleKey(std::string_view key);

    static Rules Load(const std::filesystem::path& file);
    // `origin` names the source in log lines.
    static Rules Parse(std::string_view text, std::string_view origin);
    // The rules of an already parsed JSON object (a recording's header), taken exactly as Parse takes
    // a file's; anything but an object gives the defaults. Never recurses into the values.
    static Rules FromJson(const nlohmann::json& document, std::string_view origin);

    // A JSON object of the rules (for the match record).
    static std::string ToJson(const Rules& rules);
};

}  // namespace tess
