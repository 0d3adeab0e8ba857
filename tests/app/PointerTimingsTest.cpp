#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "GameClient.h"
#include "app/Replay.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/Input.h"
#include "replay/TimingStats.h"

namespace tess::test {
namespace {

TEST(TimingStatsTest, FiguresOfKnownLists) {
    struct Case {
        std::vector<double> values;
        TimingStats expected;
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 0, 0, 0, 0}},
        {{250}, {1, 250, 250, 250, 250, 250, 0}},
        // Unsorted in, interpolated percentiles: the median between 20 and 30, p10 at 0.3 of 10..20.
        {{40, 10, 30, 20}, {4, 25, 25, 13, 10, 40, std::sqrt(125.0)}},
        {{0, 100, 100, 100, 1000}, {5, 260, 100, 40, 0, 1000, std::sqrt(138400.0)}},
    };
    for (const Case& c : cases) {
        const TimingStats s = TimingStats::Of(c.values);
        EXPECT_EQ(s.count, c.expected.count) << c.values.size();
        EXPECT_DOUBLE_EQ(s.mean, c.expected.mean) << c.values.size();
        EXPECT_DOUBLE_EQ(s.median, c.expected.median) << c.values.size();
        EXPECT_DOUBLE_EQ(s.p10, c.expected.p10) << c.values.size();
        EXPECT_DOUBLE_EQ(s.min, c.expected.min) << c.values.size();
        EXPECT_DOUBLE_EQ(s.max, c.expected.max) << c.values.size();
        EXPECT_NEAR(s.stdev, c.expected.stdev, 1e-9) << c.values.size();
    }
    // Written to the microsecond.
    const nlohmann::json j = TimingStats::Of({1000.0 / 60, 2000.0 / 60}).ToJson();
    EXPECT_EQ(j["count"], 2);
    EXPECT_EQ(j["min"].get<double>(), 16.667);
    EXPECT_EQ(j["mean"].get<double>(), 25.0);
    EXPECT_EQ(j["max"].get<double>(), 33.333);
}

// A development match played by hand through the pointer and touch paths, recorded, then verified: the
// replay times every pick-up and press the test made, to the frame.
class PointerTimingsTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    void TearDown() override { ServiceContext::ResetStatics(); }

    static int64_t Frame(GameClient& c) { return c.game->GetEngine().FrameCount(); }
    // The frame each tray piece spawned in, from the trace.
    static std::map<int, int64_t> Spawns() {
        std::map<int, int64_t> spawns;
        for (const auto& line : Trace::Captured()) {
            const auto j = nlohmann::json::parse(line);
            if (j["type"] == "spawn") spawns[j["piece"].get<int>()] = j["frame"].get<int64_t>();
        }
        return spawns;
    }
    static Vec2 At(const nlohmann::json& j) { return {j["x"].get<float>(), j["y"].get<float>()}; }
    static nlohmann::json TrayPiece(GameClient& c, size_t index) { return c.State()["tray"].at(index); }

    TempDir dir;
};

TEST_F(PointerTimingsTest, EveryPickUpAndPrimaryPressIsTimedFromTheFramesItHappenedIn) {
    Options o = GameClient::MakeOptions(dir.Path(), true, 7, std::nullopt);
    o.record = (dir / "run.jsonl").string();
    std::vector<int64_t> reactions;  // frames from spawn to the press that picked the piece up
    std::vector<int64_t> presses;    // frames from down to up, primary pointer, in the match
    {
        GameClient c(o);
        c.Seconds(1.2);
        c.Click("play");  // on Home: before the match, not counted
        c.Step(2);
        ASSERT_EQ(c.Scene(), "GamePlay");
        c.Seconds(1);
        ASSERT_TRUE(c.State()["tutorial"]["visible"].get<bool>());
        c.Click("tutorial_close");  // down, a frame, up
        presses.push_back(1);
        c.Seconds(2.5);
        ASSERT_EQ(c.State()["tray"].size(), 3u);

        // A mouse drag onto the board, pressed a while after the piece came.
        c.Step(40);
        const nlohmann::json state = c.State();
        auto move = FirstFit(state);
        ASSERT_TRUE(move);
        int placed = -1;
        for (const auto& piece : state["tray"])
            if (At(piece) == move->first) placed = piece["id"];
        ASSERT_GT(placed, 0);
        const int64_t down = Frame(c) + 1;
        c.DragPiece(move->first, move->second);
        reactions.push_back(down - Spawns().at(placed));
        presses.push_back(Frame(c) - down);
        c.Seconds(1);
        ASSERT_EQ(c.TraceCount("placement"), 1);

        // Pressed, dragged and let go on the trash all within one frame.
        nlohmann::json trash = c.FindButton("trash");
        ASSERT_FALSE(trash.is_null());
        const nlohmann::json quick = TrayPiece(c, 0);
        Input& input = Input::Current();
        input.PushPointer(InputAction::Down, At(quick));
        input.PushPointer(InputAction::Move, At(quick) + Vec2(0, 16));
        input.PushPointer(InputAction::Move, At(trash));
        input.PushPointer(InputAction::Up, At(trash));
        c.Step(1);
        reactions.push_back(Frame(c) - Spawns().at(quick["id"].get<int>()));
        presses.push_back(0);
        c.Seconds(1);
        ASSERT_EQ(c.TraceCount("trash"), 1);

        // Two fingers: the first rests on the screen's edge (the primary pointer), the second picks a piece
        // up and gives it to the trash. The pick-up is the second finger's press; only the first one's
        // press is a primary press.
        const nlohmann::json touched = TrayPiece(c, 0);
        const Vec2 rest(20, 20);
        const int64_t restDown = Frame(c) + 1;
        input.PushTouch(1, InputAction::Down, rest);
        c.Step(5);
        const int64_t pickDown = Frame(c) + 1;
        input.PushTouch(2, InputAction::Down, At(touched));
        c.Step(3);
        for (int i = 1; i <= 4; ++i) {
            input.PushTouch(2, InputAction::Move, Vec2::Lerp(At(touched) + Vec2(0, 16), At(trash), i / 4.0f));
            c.Step(1);
        }
        c.Step(8);
        input.PushTouch(2, InputAction::Up, At(trash));
        c.Step(4);
        input.PushTouch(1, InputAction::Up, rest);
        c.Step(1);
        reactions.push_back(pickDown - Spawns().at(touched["id"].get<int>()));
        presses.push_back(Frame(c) - restDown);
        c.Seconds(1);
        ASSERT_EQ(c.TraceCount("trash"), 2);
        ASSERT_FALSE(c.State()["pause"]["visible"].get<bool>());
    }

    std::string error;
    const auto summary = Replay::Run(o.record.value(), error);
    ASSERT_TRUE(summary) << error;
    auto expect = [](const TimingStats& got, std::vector<int64_t> frames, const char* what) {
        std::vector<double> ms;
        for (int64_t f : frames) ms.push_back(static_cast<double>(f) * 1000.0 / 60.0);
        const TimingStats want = TimingStats::Of(ms);
        EXPECT_EQ(got.count, want.count) << what;
        EXPECT_DOUBLE_EQ(got.min, want.min) << what;
        EXPECT_DOUBLE_EQ(got.max, want.max) << what;
        EXPECT_NEAR(got.mean, want.mean, 1e-9) << what;
        EXPECT_NEAR(got.median, want.median, 1e-9) << what;
    };
    ASSERT_GT(*std::min_element(reactions.begin(), reactions.end()), 0);
    expect(summary->reaction, reactions, "reaction");
    expect(summary->press, presses, "press");
    EXPECT_EQ(summary->matches, 1);
    EXPECT_FALSE(summary->submitFrame);
}

}  // namespace
}  // namespace tess::test
