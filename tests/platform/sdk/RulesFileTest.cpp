/*
 * Checks how rules text becomes a complete map of string values. Parse starts from the defaults
 * and lets each usable member replace one of them, Load does the same from a file, and ToJson
 * writes a map that Parse can read back. Bad input never leaves a rule missing: the default stays
 * and the problem is logged, which is why the tests compare whole maps and capture the log.
 */
#include "platform/sdk/RulesFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/TempFolder.h"
#include "platform/core/Log.h"

namespace tess::test {
namespace {

using Rules = RulesFile::Rules;

// Builds the expected map from the defaults, so a case names only what differs. With({{"time",
// "90"}}) still holds trashes "2" and the other defaults.
Rules With(std::initializer_list<std::pair<const std::string, std::string>> changes) {
    Rules rules = RulesFile::Defaults();
    for (const auto& [key, value] : changes) rules[key] = value;
    return rules;
}

TEST(RulesFileTest, DefaultsAreTheSevenBuiltInRules) {
    EXPECT_EQ(RulesFile::Defaults(), (Rules{{"time", "120"},
                                            {"trashes", "2"},
                                            {"shuffles", "2"},
                                            {"bombs", "0"},
                                            {"score_selected_dot", "10"},
                                            {"score_selected_dot_bonus", "10"},
                                            {"score_additional_dot", "10"}}));
}

// Covers two sizes of failure. A bad member loses only itself, while text that is not a JSON
// object loses everything and yields the plain defaults.
TEST(RulesFileTest, ParsesNumbersAndStringsAndSkipsTheRest) {
    struct Case {
        const char* name;
        const char* json;
        Rules expected;
        const char* logged;  // a fragment of a log line, or nullptr for a quiet parse
    };
    // Values are not checked for sense: -2 and "many" pass through as text. In the boolean row,
    // time keeps its default "120" because true is refused, yet bombs in the same object still
    // becomes "3".
    const Case cases[] = {
        {"numbers", R"({"time": 90, "bombs": 1, "trashes": -2})",
         With({{"time", "90"}, {"bombs", "1"}, {"trashes", "-2"}}), nullptr},
        {"strings are passed as they are", R"({"time": "90", "shuffles": " 3 ", "bombs": "many"})",
         With({{"time", "90"}, {"shuffles", " 3 "}, {"bombs", "many"}}), nullptr},
        {"a fraction keeps its text", R"({"time": 90.5})", With({{"time", "90.5"}}), nullptr},
        {"empty object", "{}", RulesFile::Defaults(), nullptr},
        {"boolean value", R"({"time": true, "bombs": 3})", With({{"bombs", "3"}}),
         "'time' must be a number or a string"},
        {"null value", R"({"trashes": null})", RulesFile::Defaults(), "'trashes'"},
        {"array value", R"({"trashes": [1, 2]})", RulesFile::Defaults(), "'trashes'"},
        {"object value", R"({"trashes": {"n": 1}})", RulesFile::Defaults(), "'trashes'"},
        {"unknown key", R"({"colour": "red", "time": 60})", With({{"time", "60"}}), "unknown rule 'colour'"},
        {"corrupt JSON", R"({"time": 90,)", RulesFile::Defaults(), "not valid JSON"},
        {"not JSON at all", "time=90", RulesFile::Defaults(), "not valid JSON"},
        {"an array, not an object", "[90]", RulesFile::Defaults(), "must hold a JSON object"},
        {"a bare number", "90", RulesFile::Defaults(), "must hold a JSON object"},
        {"empty text", "", RulesFile::Defaults(), "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the lines logged by one row from satisfying the next.
        LogCapture capture;
        EXPECT_EQ(RulesFile::Parse(c.json, "rules.json"), c.expected);
        if (c.logged) {
            EXPECT_TRUE(capture.Contains(c.logged));
            // The second argument of Parse names the source, and the message must carry it so that
            // a reader of the log knows which input was bad.
            EXPECT_TRUE(capture.Contains("rules.json"));
        } else {
            EXPECT_TRUE(capture.Lines().empty());
        }
    }
}

TEST(RulesFileTest, LoadsAFileAndFallsBackWhenItIsMissingOrTooLarge) {
    TempFolder folder;
    folder.Write("rules.json", R"({"time": 45, "trashes": "4"})");
    EXPECT_EQ(RulesFile::Load(folder / "rules.json"), With({{"time", "45"}, {"trashes", "4"}}));

    {
        LogCapture capture;
        EXPECT_EQ(RulesFile::Load(folder / "missing.json"), RulesFile::Defaults());
        EXPECT_TRUE(capture.ContainsError("missing.json"));
    }
    {
        LogCapture capture;
        // The path exists here but is a directory, and it is reported in the same way as a file
        // that is not there.
        EXPECT_EQ(RulesFile::Load(folder.Path()), RulesFile::Defaults()) << "a folder is not a rules file";
        EXPECT_TRUE(capture.ContainsError("not found"));
    }
    {
        // The padding is whitespace, so the text is valid JSON and only its size can get it
        // refused. It is 11 bytes over the limit, and had it been parsed, time would be "1"
        // instead of the default.
        folder.Write("huge.json", "{\"time\": 1" + std::string(RulesFile::MaxFileBytes, ' ') + "}");
        LogCapture capture;
        EXPECT_EQ(RulesFile::Load(folder / "huge.json"), RulesFile::Defaults());
        EXPECT_TRUE(capture.ContainsError("too large"));
    }
}

TEST(RulesFileTest, ToJsonRoundTripsThroughParse) {
    // The quotes inside the value would break the JSON if ToJson did not escape them.
    const Rules rules = With({{"time", "75"}, {"bombs", "odd \"value\""}});
    const auto json = nlohmann::json::parse(RulesFile::ToJson(rules));
    EXPECT_EQ(json.at("time"), "75");
    EXPECT_EQ(json.at("bombs"), "odd \"value\"");
    // Equality holds for the whole map because values are written as JSON strings, which Parse
    // takes unchanged.
    EXPECT_EQ(RulesFile::Parse(RulesFile::ToJson(rules), "record"), rules);
}

}  // namespace
}  // namespace tess::test
