/*
 * Checks how GameParam turns a table of text entries into seven integer settings, and what it logs
 * on the way. A test hands a table to InitWith, which sets all seven afresh, and compares them
 * through Current(). A LogCapture sees only lines written after it is created, so it is placed
 * right before the call being tested. The last test is separate and checks the link addresses.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "MatchStateFixture.h"
#include "match/Links.h"
#include "platform/core/Log.h"

namespace tess::test {
namespace {

using Fields = std::array<int, 7>;

// The order of these getters gives meaning to Defaults, to the literal Fields in the tests and to
// the key list of the minimum test. Change one and the others have to follow.
Fields Current() {
    return {GameParam::Duration(),
            GameParam::Trashes(),
            GameParam::Shuffles(),
            GameParam::Bombs(),
            GameParam::ScoreSelectedDotValue(),
            GameParam::ScoreSelectedDotBonusValue(),
            GameParam::ScoreAdditionalDotValue()};
}

constexpr Fields Defaults = {120, 2, 2, 0, 10, 10, 10};

// Keeps only the text of each line, so that a whole log can be compared at once, order included.
std::vector<std::string> Texts(const LogCapture& capture) {
    std::vector<std::string> texts;
    for (const auto& line : capture.Lines()) texts.push_back(line.text);
    return texts;
}

using GameParamTest = MatchStateFixture;

TEST_F(GameParamTest, StartsWithTheDefaultsAndLogsTheStartUpEntry) {
    LogCapture capture;
    // The capture has to exist before this call, because the start-up entry is logged during it.
    // Only the time is logged; the other defaults are set silently.
    GameParam::ResetProcessState();
    EXPECT_EQ(Texts(capture), std::vector<std::string>{"!KK time 120"});
    EXPECT_EQ(Current(), Defaults);
}

TEST_F(GameParamTest, AnEmptyTableLogsNothingAndSetsTheDefaults) {
    // Moves time and bombs off their defaults first, so that the empty table can be seen to bring
    // back 120 and 0.
    GameParam::InitWith({{"time", "30"}, {"bombs", "4"}});
    LogCapture capture;
    GameParam::InitWith({});
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(Current(), Defaults);
}

// The seven values differ from one another and from the defaults, so a key read into the wrong
// field, or not read at all, would show.
TEST_F(GameParamTest, EveryKeyIsReadFromItsOwnEntry) {
    GameParam::InitWith({{"time", "90"},
                         {"trashes", "3"},
                         {"shuffles", "4"},
                         {"bombs", "1"},
                         {"score_selected_dot", "5"},
                         {"score_selected_dot_bonus", "6"},
                         {"score_additional_dot", "7"}});
    EXPECT_EQ(Current(), (Fields{90, 3, 4, 1, 5, 6, 7}));
}

TEST_F(GameParamTest, TimeAsTextAndBombsLeaveTheOthersAtTheirDefaults) {
    GameParam::InitWith({{"time", "90"}, {"bombs", "1"}});
    EXPECT_EQ(Current(), (Fields{90, 2, 2, 1, 10, 10, 10}));
}

// Each InitWith starts from the defaults, not from the previous table: the 5 is gone although the
// second table does not mention trashes.
TEST_F(GameParamTest, AnAbsentKeyResetsItsFieldToTheDefault) {
    GameParam::InitWith({{"trashes", "5"}});
    ASSERT_EQ(GameParam::Trashes(), 5);
    GameParam::InitWith({{"time", "60"}});
    EXPECT_EQ(GameParam::Trashes(), 2);
}

TEST_F(GameParamTest, EveryEntryIsLoggedInTableOrderAndUnknownKeysChangeNothing) {
    LogCapture capture;
    GameParam::InitWith({{"trashes", "3"}, {"colour", "red"}, {"note", ""}});
    // The entries were given as trashes, colour, note but come out sorted by key. The empty note
    // still gets its line, ending in the space before the missing value.
    EXPECT_EQ(Texts(capture), (std::vector<std::string>{"!KK colour red", "!KK note ", "!KK trashes 3"}));
    EXPECT_EQ(Current(), (Fields{120, 3, 2, 0, 10, 10, 10}));
}

TEST_F(GameParamTest, ABadValueIsLoggedAndTakesTheDefaultWhileTheOthersAreSet) {
    // Trashes is 5 beforehand, so the 2 expected below shows that a bad value falls back to the
    // default and not to the previous setting.
    GameParam::InitWith({{"trashes", "5"}, {"shuffles", "5"}});
    LogCapture capture;
    GameParam::InitWith(
        {{"time", "90"}, {"trashes", "lots"}, {"shuffles", "1"}, {"score_additional_dot", "7"}});
    // The error names both the key and the refused text, and the ordinary entry line is logged as
    // well.
    EXPECT_TRUE(capture.ContainsError("trashes"));
    EXPECT_TRUE(capture.ContainsError("lots"));
    EXPECT_TRUE(capture.Contains("!KK trashes lots"));
    EXPECT_EQ(Current(), (Fields{90, 2, 1, 0, 10, 10, 7}));
}

TEST_F(GameParamTest, OnlyWholeDecimalNumbersParse) {
    struct Case {
        const char* text;
        int expected;  // the default 2 means refused
        bool error;
    };
    // Blanks around the number are dropped but one inside it is refused, and a single sign is
    // allowed. 2147483647 is the largest int and still parses; one more is refused rather than
    // wrapped.
    const Case cases[] = {
        {"3", 3, false},
        {" 42 ", 42, false},
        {"\t7\n", 7, false},
        {"+7", 7, false},
        {"-0", 0, false},
        {"0", 0, false},
        {"2147483647", 2147483647, false},
        {"2147483648", 2, true},
        {"99999999999", 2, true},
        {"4.5", 2, true},
        {"", 2, true},
        {"  ", 2, true},
        {"0x10", 2, true},
        {"1,000", 2, true},
        {"1 000", 2, true},
        {"+-1", 2, true},
        {"-", 2, true},
        {"12abc", 2, true},
        {"1e3", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // A new capture for each case keeps an error from one text out of the next check.
        LogCapture capture;
        GameParam::InitWith({{"trashes", c.text}});
        EXPECT_EQ(GameParam::Trashes(), c.expected);
        EXPECT_EQ(capture.ContainsError("trashes"), c.error);
    }
}

TEST_F(GameParamTest, ValuesBelowTheMinimumAreLoggedAndTakeTheDefault) {
    struct Case {
        const char* key;
        const char* text;
        int expected;
        bool error;
    };
    // Time is refused at 0 and accepted at 1, while trashes and score_additional_dot accept 0. A
    // refused value becomes the default and is not clamped: trashes at -3 gives 2.
    const Case cases[] = {
        {"time", "-5", 120, true},
        {"time", "0", 120, true},
        {"time", "1", 1, false},
        {"trashes", "-3", 2, true},
        {"trashes", "-2147483648", 2, true},
        {"trashes", "0", 0, false},
        {"shuffles", "-1", 2, true},
        {"bombs", "-1", 0, true},
        {"score_selected_dot", "-10", 10, true},
        {"score_selected_dot_bonus", "-1", 10, true},
        {"score_additional_dot", "0", 0, false},
    };
    // In the order of Current(), so that an index here is also the index of the field.
    const std::string_view keys[] = {"time",
                                     "trashes",
                                     "shuffles",
                                     "bombs",
                                     "score_selected_dot",
                                     "score_selected_dot_bonus",
                                     "score_additional_dot"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " '" + c.text + "'");
        LogCapture capture;
        // The second entry shows that a bad value does not disturb its neighbours. In the shuffles
        // case the key appears twice, and the test expects the first entry, -1, to count.
        const GameParam::Table table{{c.key, c.text}, {"shuffles", "3"}};
        GameParam::InitWith(table);
        Fields expected = Defaults;
        expected[2] = 3;
        // Runs after shuffles was set to 3, so in the shuffles case the 3 is replaced by the
        // default 2.
        for (size_t i = 0; i < 7; ++i)
            if (keys[i] == c.key) expected[i] = c.expected;
        EXPECT_EQ(Current(), expected);
        EXPECT_EQ(capture.ContainsError(c.key), c.error);
        EXPECT_EQ(capture.ContainsError(c.text), c.error);
        // The lobby is told the same numbers the match plays with, without a second report.
        LogCapture quiet;
        // ValueFor works from the table it is given and applies the same minimum and default as
        // InitWith. It logs nothing, even for a refused value.
        EXPECT_EQ(GameParam::ValueFor(table, c.key), c.expected);
        EXPECT_TRUE(quiet.Lines().empty());
    }
}

TEST(LinksTest, AddressesAreSecureAndDistinct) {
    const std::vector<std::string> links = {Links::QuorvelUrl,     Links::PimloUrl,
                                            Links::TessarooUrl,    Links::QuorvelSkillzUrl,
                                            Links::PimloSkillzUrl, Links::TessarooSkillzUrl};
    // Searching backwards from position 0 can match only at the start, which makes it a prefix
    // test. The inner loop starts at i + 1, so a link is never compared with itself.
    for (size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i].rfind("https://", 0), 0u) << links[i];
        for (size_t j = i + 1; j < links.size(); ++j) EXPECT_NE(links[i], links[j]);
    }
    EXPECT_NE(std::string(Links::PimloSkillzUrl).find("pimlo"), std::string::npos);
    EXPECT_NE(std::string(Links::QuorvelSkillzUrl).find("quorvel"), std::string::npos);
}

}  // namespace
}  // namespace tess::test
