/*
 * Turns JSON into a complete map of rule texts: each failure is logged and answered with the
 * built-in table, so callers get no error to handle. Load checks and reads the file, Parse checks
 * nesting and syntax, and FromJson picks out the values. Each stage hands over to the next, and a
 * caller may enter at any of them. No state is kept between calls.
 */
#include "platform/sdk/RulesFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/core/Log.h"

namespace tess {

namespace {

struct Rule {
    const char* key;
    int value;
};

// Serves both as the defaults and as the list of accepted keys, so a new rule needs an entry only
// here. The array size must grow with it; a size larger than the list would leave a null key for
// IsRuleKey to compare with.
constexpr std::array<Rule, 7> BuiltIn = {{{"time", 120},
                                          {"trashes", 2},
                                          {"shuffles", 2},
                                          {"bombs", 0},
                                          {"score_selected_dot", 10},
                                          {"score_selected_dot_bonus", 10},
                                          {"score_additional_dot", 10}}};

// Indent -1 keeps the text on one line. The replace handler substitutes invalid UTF-8, where the
// default handler would throw.
std::string Dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Deepest bracket nesting of a JSON text, brackets inside strings not counted. Rules are one flat
// object, so anything deep is refused before a parser builds it.
int Nesting(std::string_view text) {
    // For example {"a":[1]} gives 2, while {"a":"[["} gives 1.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') deepest = std::max(deepest, ++depth);
        else if (c == '}' || c == ']') --depth;
    }
    return deepest;
}

}  // namespace

RulesFile::Rules RulesFile::Defaults() {
    Rules rules;
    for (const Rule& rule : BuiltIn) rules[rule.key] = std::to_string(rule.value);
    return rules;
}

bool RulesFile::IsRuleKey(std::string_view key) {
    for (const Rule& rule : BuiltIn)
        if (key == rule.key) return true;
    return false;
}

RulesFile::Rules RulesFile::Load(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code ec;
    // With an error code the check gives false instead of throwing, so a directory or an
    // inaccessible path ends here too.
    if (!std::filesystem::is_regular_file(file, ec)) {
        Log::Error("Rules file " + name + " not found; playing with the built-in rules");
        return Defaults();
    }
    // The size is checked before anything is read into memory; a file of exactly 65536 bytes is
    // still accepted.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > MaxFileBytes) {
        Log::Error("Rules file " + name + " is " + (ec ? "unreadable" : "too large") +
                   "; playing with the built-in rules");
        return Defaults();
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // An empty file inserts nothing, which marks `text` as failed but not `in`, so it goes on to
    // Parse and is reported there as invalid JSON.
    text << in.rdbuf();
    if (!in) {
        Log::Error("Cannot read rules file " + name + "; playing with the built-in rules");
        return Defaults();
    }
    return Parse(text.str(), name);
}

RulesFile::Rules RulesFile::Parse(std::string_view text, std::string_view origin) {
    const std::string where(origin);
    if (Nesting(text) > MaxNesting) {
        Log::Error("Rules file " + where + " is nested too deeply; playing with the built-in rules");
        return Defaults();
    }
    // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        Log::Error("Rules file " + where + " is not valid JSON; playing with the built-in rules");
        return Defaults();
    }
    return FromJson(document, origin);
}

RulesFile::Rules RulesFile::FromJson(const nlohmann::json& document, std::string_view origin) {
    const std::string where(origin);
    if (!document.is_object()) {
        Log::Error("Rules file " + where + " must hold a JSON object; playing with the built-in rules");
        return Defaults();
    }
    // Starting from the defaults keeps every key present. {"time": 90, "bombs": true} gives time
    // "90", while bombs stays "0" with a warning.
    Rules rules = Defaults();
    for (const auto& [key, value] : document.items()) {
        if (!IsRuleKey(key)) {
            Log::Warning("Rules file " + where + ": unknown rule '" + key + "' ignored");
            continue;
        }
        // Strings are taken unchanged, without checking that they hold a number; whoever reads the
        // rules must expect any text.
        if (value.is_string())
            rules[key] = value.get<std::string>();
        else if (value.is_number())
            rules[key] = Dump(value);
        else
            Log::Warning("Rules file " + where + ": rule '" + key + "' must be a number or a string, not " +
                         value.type_name() + "; ignored");
    }
    return rules;
}

// Every value is written as a JSON string, such as "bombs":"0", which FromJson accepts again.
std::string RulesFile::ToJson(const Rules& rules) {
    return Dump(nlohmann::json(rules));
}

}  // namespace tess
