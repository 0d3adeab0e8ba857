#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

// What a window run with --report-heap-calls printed: the drawn frames that made heap calls, by
// scene, and the per-scene totals.
struct HeapReport {
    bool counted = true;
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> busyFrames;  // scene: (frame, calls)
    std::map<std::string, int64_t> frames;                                       // scene: drawn frames
};

HeapReport Read(ChildProcess& child) {
    HeapReport r;
    while (auto line = child.ReadLine()) {
        std::istringstream in(*line);
        std::string head, kind, word, scene;
        in >> head >> kind;
        if (head != "heap-calls") continue;
        if (kind == "not") r.counted = false;
        int64_t frame = 0, calls = 0, n = 0;
        if (kind == "frame" && in >> frame >> word >> scene >> word >> calls)
            r.busyFrames[scene].push_back({frame, calls});
        if (kind == "scene" && in >> scene >> word >> n) r.frames[scene] = n;
    }
    return r;
}

// The real default in a window drawn by SDL's software renderer (the dummy video driver: no display
// needed): the local tournament's lobby, then a whole 20-second match played by the bot through the
// pointer path (the board's intro, placements and line clears with their labels, the clock's
// "10 seconds left!" and "No Time Left", a drop or two that go back), then GameOver. After GamePlay's
// first second (the frame that builds it with its art, glyphs and lists, and the board's intro, in
// which the backdrop and the cells get their stretched copies as they settle), no drawn frame makes a
// heap call: not the game's, the C++ library's, SDL's, SQLite's or the font libraries'.
TEST(DrawnMatchHeapCallsTest, SteadyGamePlayFramesDrawnInSoftwareMakeNoHeapCall) {
    TempFolder dir;
    {
        std::ofstream rules(dir / "rules.json");
        rules << R"({"time":20})";
    }
    ChildProcess child({TESS_BINARY, "--autoplay", "--seed", "1", "--rules", (dir / "rules.json").string(),
                        "--report-heap-calls", "--data-dir", (dir / "data").string()},
                       {{"SDL_VIDEODRIVER", "dummy"},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"SDL_RENDER_DRIVER", "software"},
                        {"XDG_CACHE_HOME", (dir / "cache").string()}});
    ASSERT_TRUE(child.Started());
    const HeapReport report = Read(child);
    ASSERT_EQ(child.Wait(), 0);
    if (!report.counted) GTEST_SKIP() << "the sanitizer owns malloc: this build counts no heap calls";
    ASSERT_TRUE(report.frames.count("GamePlay")) << "the match was drawn";
    ASSERT_TRUE(report.frames.count("GameOver")) << "and played to its end";
    EXPECT_GT(report.frames.at("GamePlay"), 20 * 60) << "a whole match, frame by frame";
    const auto busy = report.busyFrames.count("GamePlay") ? report.busyFrames.at("GamePlay")
                                                          : std::vector<std::pair<int64_t, int64_t>>{};
    ASSERT_FALSE(busy.empty()) << "loading the scene takes the heap";
    const int64_t first = busy.front().first;  // the frame that loads the scene makes heap calls
    constexpr int64_t WarmFrames = 60;
    std::ostringstream steady;
    int64_t steadyFrames = 0, steadyCalls = 0;
    for (const auto& [frame, calls] : busy)
        if (frame >= first + WarmFrames) {
            ++steadyFrames;
            steadyCalls += calls;
            if (steadyFrames <= 12) steady << " " << frame << ":" << calls;
        }
    EXPECT_EQ(steadyFrames, 0) << steadyCalls
                               << " heap calls in steady GamePlay frames (frame:calls):" << steady.str();
}

}  // namespace
}  // namespace tess::test
