/*
 * Plays matches with an InvariantChecker called after the frames it steps, and checks when it
 * stays quiet and when it speaks. CheckedMatch joins a GameClient to the checker: ToTheTray brings
 * the match to the point where pieces can be dragged, Drag moves one onto a cell, and Step keeps
 * the first violation. A fair match must end without one; the other match tests tamper with game
 * state or emit trace events by hand, step one frame and look for the expected message. The last
 * test compares trace lines without a game.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "GameClient.h"
#include "app/InvariantChecker.h"
#include "board/Board.h"
#include "board/ItemGroupView.h"
#include "board/ItemViewManager.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Trace.h"

namespace tess::test {
namespace {

// A development match with the checker run after every frame, as --check-invariants runs it.
class CheckedMatch {
public:
    // Giving a rules file turns development mode off, so the match then starts through the lobby.
    explicit CheckedMatch(const std::filesystem::path& dir, std::optional<std::string> rules = std::nullopt)
        : client(dir, !rules, 7, rules, false), dev(!rules) {}

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            client.Step(1);
            // The checker runs on after a violation, but the first one stays, since later ones may
            // only follow from it.
            if (auto v = checker.AfterFrame(client.game->GetEngine()); v && !violation) violation = v;
        }
    }
    // Has to run before TheBoard or Drag are used: it leaves Home, passes the lobby outside
    // development mode, closes the tutorial if it shows and waits 150 frames for the tray.
    void ToTheTray() {
        Step(72);
        client.Click("play");
        if (!dev) client.Click("lobby_play");
        Step(60);
        if (client.State()["tutorial"]["visible"].get<bool>()) client.Click("tutorial_close");
        Step(150);
    }
    // A tray piece dragged frame by frame, so the checker sees every frame of it; ends on the release.
    void Drag(Vec2 origin, Vec2 cell) {
        auto at = [this](const char* action, Vec2 p) {
            client.Send({{"cmd", "pointer"}, {"action", action}, {"x", p.x}, {"y", p.y}});
            Step(1);
        };
        at("down", origin);
        // The pointer lets go 16 - 288 = -272 in y from the cell, not on it.
        const Vec2 release = cell + Vec2(0, 16 - 288);
        // Seven moves at k/6 of the way: k = 0 is 16 in y from the press point, k = 3 is halfway,
        // k = 6 is the release point.
        for (int k = 0; k <= 6; ++k) at("move", Vec2::Lerp(origin + Vec2(0, 16), release, k / 6.0f));
        Step(8);
        at("up", release);
    }
    Board& TheBoard() { return *client.game->GetEngine().FindObjectOfType<Board>(); }

    GameClient client;
    bool dev;
    InvariantChecker checker;
    std::optional<std::string> violation;
};

class InvariantCheckerTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    TempDir dir;
};

TEST_F(InvariantCheckerTest, AFairMatchBreaksNothing) {
    CheckedMatch m(dir.Path());
    m.ToTheTray();
    for (int i = 0; i < 12; ++i) {
        auto move = FirstFit(m.client.State());
        if (!move) break;
        m.Drag(move->first, move->second);
        m.Step(40);
    }
    EXPECT_GT(Data::Score(), 0);
    m.Step(130 * 60);  // to the end of the countdown, GameOver and Home
    EXPECT_EQ(m.client.Scene(), "Home");
    EXPECT_FALSE(m.violation) << *m.violation;
}

TEST_F(InvariantCheckerTest, EachBrokenRuleIsReportedWithItsFrame) {
    struct Case {
        const char* name;
        std::function<void(CheckedMatch&)> breakIt;
        const char* expected;
    };
    const Case cases[] = {
        {"a score that no placement earned", [](CheckedMatch&) { Data::AddScore(10); },
         "is not the sum of the placements' points"},
        {"a countdown that goes up", [](CheckedMatch&) { Data::SetTimeLeft(Data::TimeLeft() + 1); },
         "the countdown went up"},
        {"a fourth piece in the tray",
         [](CheckedMatch& m) {
             auto& items = m.TheBoard().itemViewManager->items;
             items.push_back(items.front());
         },
         "4 pieces in the tray"},
        {"two pieces on one anchor",
         [](CheckedMatch& m) {
             auto& items = m.TheBoard().itemViewManager->items;
             items[1]->spotIndex = items[0]->spotIndex;
         },
         "two pieces on anchor"},
        {"a piece placed twice",
         [](CheckedMatch&) {
             // No points and no cells, so the sum of points stays right and the reused piece
             // number is what stands out.
             Trace::Emit("placement", {{"piece", 1}, {"points", 0}, {"cells", nlohmann::json::array()}});
             Trace::Emit("placement", {{"piece", 1}, {"points", 0}, {"cells", nlohmann::json::array()}});
         },
         "piece 1 used again"},
        {"a piece placed that never left the tray",
         [](CheckedMatch&) {
             Trace::Emit("placement", {{"points", 0}, {"cells", nlohmann::json::array()}});
         },
         "1 placements and 0 trashes used only 0 pieces"},
        {"No Moves Left with trashes left",
         [](CheckedMatch&) { Trace::Emit("gameover", {{"reason", "No Moves Left"}}); },
         "\"No Moves Left\" with 2 trashes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceContext::ResetStatics();
        CheckedMatch m(dir.Path());
        m.ToTheTray();
        ASSERT_FALSE(m.violation) << *m.violation;
        // The damage is done between frames, so the frame stepped next is the one the report must
        // name.
        const int64_t frame = m.client.game->GetEngine().FrameCount() + 1;
        c.breakIt(m);
        m.Step(1);
        ASSERT_TRUE(m.violation);
        EXPECT_NE(m.violation->find(c.expected), std::string::npos) << *m.violation;
        // rfind from position 0 matches at the very start only, so the frame number must open the
        // message.
        EXPECT_EQ(m.violation->rfind("frame " + std::to_string(frame) + ": ", 0), 0u) << *m.violation;
    }
}

TEST_F(InvariantCheckerTest, NoMovesLeftWhileAPlacementIsUnderWayIsReported) {
    const auto rules = dir.Path() / "rules.json";
    // With no trashes the rule about trashes left cannot be the one that fires.
    std::ofstream(rules) << R"({"trashes": 0, "shuffles": 0})";
    CheckedMatch m(dir.Path(), rules.string());
    m.ToTheTray();
    ASSERT_EQ(Data::TrashesLeft(), 0);
    auto move = FirstFit(m.client.State());
    ASSERT_TRUE(move);
    m.Drag(move->first, move->second);  // released: the tiles are flying in, the points not scored yet
    ASSERT_FALSE(m.violation) << *m.violation;
    Trace::Emit("gameover", {{"reason", "No Moves Left"}});
    m.Step(1);
    ASSERT_TRUE(m.violation);
    EXPECT_NE(m.violation->find("while a placement is under way"), std::string::npos) << *m.violation;
}

TEST(CompareTracesTest, TheFirstDifferenceIsNamed) {
    const std::vector<std::string> played = {"a", "b", "c"};
    EXPECT_FALSE(InvariantChecker::CompareTraces(played, played));
    auto diff = InvariantChecker::CompareTraces(played, {"a", "x", "c"});
    ASSERT_TRUE(diff);
    EXPECT_NE(diff->find("line 2"), std::string::npos);
    // A trace that ends early counts as a difference too, though the lines it has all match.
    ASSERT_TRUE(InvariantChecker::CompareTraces(played, {"a", "b"}));
}

}  // namespace
}  // namespace tess::test
