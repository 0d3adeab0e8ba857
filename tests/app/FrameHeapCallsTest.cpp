#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "replay/InputLog.h"
#include "platform/core/Vec2.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// The game process as a player's device runs it, driven through the control protocol one frame at a
// time with the input of a stored autoplayed match (dev, seed 7): the game counts its own heap calls
// (its code, the C++ library's and SDL's) and each step answers with those its frames made.
class FrameHeapCallsTest : public ::testing::Test {
protected:
    struct Frame {
        int64_t frame = 0;
        int64_t heapCalls = 0;
        int64_t sdlHeapCalls = 0;
    };

    fs::path Golden(const std::string& name) {
        const char* source = std::getenv("TESS_SOURCE_DIR");
        return source ? fs::path(source) / "tests" / "golden" / name : fs::path();
    }

    static json Ask(ChildProcess& child, const json& command) {
        if (!child.Send(command.dump())) return json();
        auto line = child.ReadLine();
        return line ? json::parse(*line, nullptr, false) : json();
    }

    TempFolder dir;
};

// Idle GamePlay, a piece held still and a piece moving every frame, from the first drag of the match
// on, and the frames of a line clear (the drop and the second after it: the tray refills with a newly
// built piece, labels are made, the score is saved): no heap call in any of those frames, nor in any
// frame from the drop of the first clearing placement on (placements without a clear too). The calls
// of the line clears are also reported, as the test's "line_clear_heap_calls_per_frame" property. Then
// a piece trashed and the tray shuffled: none in those frames either.
TEST_F(FrameHeapCallsTest, GamePlayFramesMakeNoHeapCalls) {
    if (!std::getenv("TESS_SOURCE_DIR")) GTEST_FAIL() << "run through ctest (TESS_SOURCE_DIR names the source tree)";
    std::string error;
    auto log = InputLog::Load(Golden("dev-seed7.input.jsonl"), error);
    ASSERT_TRUE(log) << error;
    ASSERT_TRUE(log->GetHeader().dev);
    ASSERT_EQ(log->GetHeader().seed, 7u);

    // The recorded match's story: when GamePlay began, and the placements that cleared lines.
    int64_t gamePlayFrom = -1;
    std::vector<int64_t> clears;
    std::map<int64_t, int64_t> scoreAt;  // the score after each score change, by frame
    {
        std::ifstream trace(Golden("dev-seed7.trace.jsonl"));
        for (std::string line; std::getline(trace, line);) {
            const json e = json::parse(line);
            const std::string type = e.value("type", "");
            if (type == "scene" && e.value("name", "") == "GamePlay" && gamePlayFrom < 0) gamePlayFrom = e["frame"];
            if (type == "score") scoreAt[e["frame"]] = e["score"];
            if (type == "placement" && e.value("linesCleared", 0) > 0) clears.push_back(e["frame"]);
        }
    }
    ASSERT_GT(gamePlayFrom, 0);
    ASSERT_GE(clears.size(), 3u);
    clears.resize(8);  // the match is played through its eighth line cleared

    ChildProcess child({TESS_BINARY, "--control", "--dev", "--seed", "7", "--data-dir", (dir / "data").string()});
    ASSERT_TRUE(child.Started());
    std::vector<Frame> frames;
    auto step = [&](int64_t f) {
        const json answer = Ask(child, {{"cmd", "step"}, {"frames", 1}});
        ASSERT_TRUE(answer.value("ok", false)) << "frame " << f << ": " << answer.dump();
        ASSERT_EQ(answer["frame"], f);
        if (!answer.contains("heapCalls")) {
            if (Sanitized) GTEST_SKIP() << "the sanitizer owns malloc: this build counts no heap calls";
            FAIL() << "the game counts no heap calls: " << answer.dump();
        }
        frames.push_back({f, answer["heapCalls"].get<int64_t>(), answer["sdlHeapCalls"].get<int64_t>()});
    };

    // The recorded input frame by frame, through the third line cleared and a second beyond.
    const int64_t recordedTo = clears.back() + 60;
    std::map<int64_t, std::string> kind;  // what the finger did in each frame: none, down, held, move, up
    std::vector<int64_t> drops;
    bool down = false;
    Vec2 at;
    for (int64_t f = 1; f <= recordedTo; ++f) {
        std::string what = down ? "held" : "none";
        if (const InputLog::Frame* in = log->FrameFor(f)) {
            ASSERT_TRUE(in->app.empty());
            for (const InputEvent& e : in->events) {
                ASSERT_EQ(e.kind, InputEvent::Kind::Pointer);
                const char* action = e.action == InputAction::Down ? "down" : e.action == InputAction::Up ? "up" : "move";
                const json answer = Ask(child, {{"cmd", "pointer"}, {"action", action}, {"x", e.position.x}, {"y", e.position.y}});
                ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
                // The bot holds a piece still by reporting the same position again.
                const bool still = e.action == InputAction::Move && e.position.x == at.x && e.position.y == at.y;
                if (e.action != InputAction::Move) what = action;
                else if (what == "none" || what == "held") what = still ? "held" : "move";
                if (e.action == InputAction::Down) down = true;
                if (e.action == InputAction::Up) {
                    down = false;
                    drops.push_back(f);
                }
                at = e.position;
            }
        }
        kind[f] = what;
        step(f);
        if (HasFatalFailure() || IsSkipped()) return;
    }
    // The game played the recorded match: the lines were cleared, for the recorded score.
    const json state = Ask(child, {{"cmd", "state"}});
    ASSERT_EQ(state.value("scene", ""), "GamePlay");
    ASSERT_FALSE(scoreAt.empty() || scoreAt.begin()->first > recordedTo);
    EXPECT_EQ(state.value("score", int64_t(-1)), std::prev(scoreAt.upper_bound(recordedTo))->second);

    // Then no input: once the last animations are over, GamePlay idles with a full tray.
    const int64_t idleFrom = recordedTo + 120, idleTo = recordedTo + 300;
    for (int64_t f = recordedTo + 1; f <= idleTo; ++f) {
        step(f);
        if (HasFatalFailure()) return;
    }

    // Then the tray's controls, as a player uses them: the first waiting piece dragged onto the trash,
    // then the shuffle button tapped (three pieces leave together, three new ones are built), each
    // followed by a second of play.
    auto button = [&](const std::string& name) {
        const json now = Ask(child, {{"cmd", "state"}});
        for (const json& b : now["buttons"])
            if (b.value("name", "") == name) return b;
        return json();
    };
    auto pointer = [&](const char* action, Vec2 p) {
        const json answer = Ask(child, {{"cmd", "pointer"}, {"action", action}, {"x", p.x}, {"y", p.y}});
        ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
    };
    int64_t f = idleTo;
    auto play = [&](int count) {
        for (int i = 0; i < count && !HasFatalFailure(); ++i) step(++f);
    };
    const json before = Ask(child, {{"cmd", "state"}});
    const json trash = button("trash"), shuffle = button("shuffle");
    ASSERT_FALSE(trash.is_null() || shuffle.is_null() || before["tray"].empty()) << before.dump();
    const int64_t controlsFrom = f + 1;
    const Vec2 from(before["tray"][0]["x"].get<float>(), before["tray"][0]["y"].get<float>());
    const Vec2 to(trash["x"].get<float>(), trash["y"].get<float>());
    pointer("down", from);
    play(1);
    pointer("move", from + Vec2(0, 16));
    play(1);
    for (int i = 1; i <= 6; ++i) {
        pointer("move", Vec2::Lerp(from + Vec2(0, 16), to, float(i) / 6.0f));
        play(1);
    }
    pointer("up", to);
    play(60);
    const Vec2 shuffleAt(shuffle["x"].get<float>(), shuffle["y"].get<float>());
    pointer("down", shuffleAt);
    play(1);
    pointer("up", shuffleAt);
    play(60);
    if (HasFatalFailure()) return;
    const json after = Ask(child, {{"cmd", "state"}});
    EXPECT_EQ(after.value("trashesLeft", -1), before.value("trashesLeft", -1) - 1) << "the piece was not trashed";
    EXPECT_EQ(after.value("shufflesLeft", -1), before.value("shufflesLeft", -1) - 1) << "the tray was not shuffled";
    Ask(child, {{"cmd", "quit"}});

    // The match is under way from the drop of its first clearing placement.
    const auto firstClearDrop = std::lower_bound(drops.begin(), drops.end(), clears.front());
    ASSERT_NE(firstClearDrop, drops.begin());
    const int64_t underWayFrom = *std::prev(firstClearDrop);

    std::map<std::string, std::vector<Frame>> cases;
    for (const Frame& fr : frames) {
        const int64_t f = fr.frame;
        if (f >= underWayFrom) cases["from the first line clear on"].push_back(fr);
        if (f >= controlsFrom) {
            cases["trash and shuffle"].push_back(fr);
            continue;
        }
        bool clearing = false;  // from the drop that clears lines to a second after the lines go
        for (int64_t c : clears) {
            auto drop = std::lower_bound(drops.begin(), drops.end(), c);
            if (drop != drops.begin() && f >= *std::prev(drop) && f <= c + 60) clearing = true;
        }
        if (clearing) cases["line clear"].push_back(fr);
        else if (f >= idleFrom) cases["idle"].push_back(fr);
        // Inside a drag: not the frame the piece is picked up (it leaves its tray anchor then).
        else if (f > gamePlayFrom && kind[f] == "held" && kind[f - 1] != "down") cases["held still"].push_back(fr);
        else if (f > gamePlayFrom && kind[f] == "move" && kind[f - 1] != "down") cases["moving"].push_back(fr);
    }
    {
        int64_t total = 0;
        for (const Frame& fr : cases["line clear"]) total += fr.heapCalls;
        ASSERT_FALSE(cases["line clear"].empty());
        RecordProperty("line_clear_heap_calls_per_frame",
                       std::to_string(double(total) / double(cases["line clear"].size())));
    }
    for (const char* name :
         {"idle", "held still", "moving", "line clear", "trash and shuffle", "from the first line clear on"}) {
        SCOPED_TRACE(name);
        ASSERT_GE(cases[name].size(), 20u) << "too few such frames in the recorded match";
        std::string where;
        int64_t total = 0;
        for (const Frame& fr : cases[name])
            if (fr.heapCalls) {
                total += fr.heapCalls;
                where += " " + std::to_string(fr.frame) + ":" + std::to_string(fr.heapCalls) + "(sdl " +
                         std::to_string(fr.sdlHeapCalls) + ")";
            }
        EXPECT_EQ(total, 0) << cases[name].size() << " frames; heap calls in frames:" << where;
    }
}

}  // namespace
}  // namespace tess::test
