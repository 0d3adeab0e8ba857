/*
 * Checks BoundedLines::Next through one helper that reads a string to its end and gathers the
 * lines, and on request whether each ran past the bound. The first test compares the lines with
 * those of std::getline. The second puts an overlong line among short ones and checks that reading
 * picks up correctly after it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "replay/BoundedLines.h"

namespace tess::test {
namespace {

std::vector<std::string> Lines(const std::string& text, size_t max, std::vector<bool>* tooLong = nullptr) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    // The result is tested before the body runs, so End adds no line and empty text gives an empty
    // list.
    for (BoundedLines::Result r; (r = BoundedLines::Next(in, line, max)) != BoundedLines::Result::End;) {
        lines.push_back(line);
        if (tooLong) tooLong->push_back(r == BoundedLines::Result::TooLong);
    }
    return lines;
}

// Within the bound, lines read as std::getline reads them, across every chunk boundary.
TEST(BoundedLinesTest, LinesWithinTheBoundReadAsGetlineReadsThem) {
    const std::string texts[] = {
        "",
        "\n",
        "a",
        "a\n\nb",
        "a\r\nb\n",
        std::string(4095, 'x') + "\n" + std::string(4096, 'y') + "\n" + std::string(8191, 'z') + "\nlast",
        std::string(4094, 'x') + "\n" + std::string(4097, 'y'),
        std::string(100000, 'q') + "\n\n",
    };
    for (const std::string& text : texts) {
        std::istringstream in(text);
        std::vector<std::string> expected;
        for (std::string line; std::getline(in, line);) expected.push_back(line);
        EXPECT_EQ(Lines(text, 1 << 20), expected) << text.size();
    }
}

// A line past the bound is reported, kept to no more than the bound, and the next line reads whole.
TEST(BoundedLinesTest, ALinePastTheBoundIsReportedAndSkipped) {
    for (size_t length : {size_t(11), size_t(4096), size_t(50000)}) {
        std::vector<bool> tooLong;
        // With a bound of 10, the ten y's fit exactly and must not be reported, while the shortest
        // run of x's, 11, is one too long.
        const auto lines =
            Lines("ok\n" + std::string(length, 'x') + "\n" + std::string(10, 'y') + "\nend", 10, &tooLong);
        ASSERT_EQ(lines.size(), 4u) << length;
        EXPECT_EQ(tooLong, (std::vector<bool>{false, true, false, false})) << length;
        EXPECT_LE(lines[1].size(), 10u);
        EXPECT_EQ(lines[2], std::string(10, 'y'));
        EXPECT_EQ(lines[3], "end");
    }
}

}  // namespace
}  // namespace tess::test
