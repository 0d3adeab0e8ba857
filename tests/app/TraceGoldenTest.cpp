#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/InvariantChecker.h"
#include "app/Replay.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Fixed runs (seed, rules and input in each log) whose traces are kept in tests/golden: a change to
// scoring, random draws, timing or the order of events shows up here. When such a change is meant,
// scripts/update-golden.sh writes the new traces.
TEST(GoldenTraceTest, TodaysBuildTellsEachStoredRunTheSameWay) {
    const char* source = std::getenv("TESS_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "run through ctest (TESS_SOURCE_DIR names the source tree)";
    const fs::path golden = fs::path(source) / "tests" / "golden";
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(golden)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 12 && name.ends_with(".input.jsonl")) logs.push_back(entry.path());
    }
    ASSERT_GE(logs.size(), 3u);
    for (const fs::path& log : logs) {
        const std::string name = log.filename().string();
        SCOPED_TRACE(name);
        const fs::path expected = golden / (name.substr(0, name.size() - 12) + ".trace.jsonl");
        ASSERT_TRUE(fs::exists(expected));
        std::string error;
        std::vector<std::string> trace;
        ASSERT_TRUE(Replay::Run(log.string(), error, &trace)) << error;
        const auto diff = InvariantChecker::CompareTraces(Lines(expected), trace, "stored", "today");
        EXPECT_FALSE(diff) << *diff << "\n(if the change is intended: scripts/update-golden.sh)";
    }
}

}  // namespace
}  // namespace tess::test
