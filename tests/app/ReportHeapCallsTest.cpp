#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

// A window run (SDL's dummy video driver under ctest) with --report-heap-calls prints, on exit, one
// line per scene of the frames it drew there and the heap calls they made, and a line for each drawn
// frame that made any; a build that counts nothing says so instead of reporting zeros.
TEST(ReportHeapCallsTest, AWindowRunReportsTheHeapCallsOfItsDrawnFramesPerScene) {
    TempFolder dir;
    ChildProcess child({TESS_BINARY, "--dev", "--frames", "40", "--report-heap-calls", "--data-dir",
                        (dir / "data").string()},
                       {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_TRUE(child.Started());
    std::vector<std::string> lines;
    while (auto line = child.ReadLine()) lines.push_back(*line);
    ASSERT_EQ(child.Wait(), 0);
    int64_t frames = 0, listed = 0, busy = 0;
    bool uncounted = false;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string head, kind, scene, word;
        in >> head >> kind;
        if (head != "heap-calls") continue;
        if (kind == "not") uncounted = true;
        if (kind == "frame") ++listed;
        if (kind != "scene") continue;
        int64_t n = 0, withCalls = 0, calls = 0, sdl = 0;
        in >> scene >> word >> n >> word >> withCalls >> word >> calls >> word >> sdl;
        ASSERT_FALSE(in.fail()) << line;
        EXPECT_LE(withCalls, n) << line;
        EXPECT_LE(sdl, calls) << line;
        EXPECT_EQ(withCalls == 0, calls == 0) << line;
        frames += n;
        busy += withCalls;
    }
    if (uncounted) {
        EXPECT_EQ(frames, 0) << "no figures where nothing is counted";
        return;
    }
    EXPECT_EQ(frames, 40) << "every drawn frame, in the scene it showed";
    EXPECT_EQ(listed, busy) << "a line for each drawn frame that used the heap";
    EXPECT_GT(busy, 0) << "the first frames load the scenes and upload their pictures";
}

}  // namespace
}  // namespace tess::test
