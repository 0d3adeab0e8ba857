#include <gtest/gtest.h>

#include <set>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"

namespace tess::test {
namespace {

// The trace and the control state are enough to follow a match piece by piece.
class TraceStoryTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }

    static std::vector<nlohmann::json> Events(const std::string& type) {
        std::vector<nlohmann::json> out;
        for (const auto& line : Trace::Captured()) {
            auto j = nlohmann::json::parse(line);
            if (j["type"] == type) out.push_back(j);
        }
        return out;
    }
    static std::vector<int> TrayIds(const nlohmann::json& state) {
        std::vector<int> ids;
        for (const auto& piece : state["tray"]) ids.push_back(piece["id"]);
        return ids;
    }
    void Pointer(GameClient& c, const char* action, Vec2 at) {
        c.Send({{"cmd", "pointer"}, {"action", action}, {"x", at.x}, {"y", at.y}});
        c.Step(1);
    }

    TempDir dir;
};

TEST_F(TraceStoryTest, EveryPieceIsNamedFromItsSpawnToItsPlacementTrashOrShuffle) {
    GameClient c(dir.Path(), true);
    c.Seconds(1.2);
    c.Click("play");
    c.Step(2);
    c.CloseTutorialAndWaitForTheTray();
    ASSERT_EQ(Events("tutorialOpen").size(), 1u);
    EXPECT_TRUE(Events("tutorialOpen")[0]["auto"]);
    EXPECT_EQ(Events("tutorialClose").size(), 1u);

    auto state = c.State();
    ASSERT_EQ(state["tray"].size(), 3u);
    EXPECT_EQ(TrayIds(state), (std::vector<int>{1, 2, 3}));
    auto spawns = Events("spawn");
    ASSERT_EQ(spawns.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(spawns[i]["piece"], state["tray"][i]["id"]);
        EXPECT_EQ(spawns[i]["anchor"], state["tray"][i]["anchor"]);
    }

    // Carried over the board, the landing cells are lit in the state; released, the placement names it.
    auto move = FirstFit(state);
    ASSERT_TRUE(move);
    int carried = 0;
    size_t tiles = 0;
    for (const auto& piece : state["tray"])
        if (Vec2(piece["x"].get<float>(), piece["y"].get<float>()) == move->first) {
            carried = piece["id"];
            tiles = piece["tiles"].size();
        }
    ASSERT_NE(carried, 0);
    const Vec2 release = move->second + Vec2(0, 16 - 288);
    Pointer(c, "down", move->first);
    Pointer(c, "move", move->first + Vec2(0, 16));
    for (int i = 1; i <= 6; ++i) Pointer(c, "move", Vec2::Lerp(move->first + Vec2(0, 16), release, i / 6.0f));
    c.Step(8);
    Pointer(c, "move", release + Vec2(0.5f, 0));  // the piece has risen fully: the lit cells are its landing
    size_t lit = 0;
    state = c.State();
    for (const auto& cell : state["cells"]) lit += cell["highlight"].get<bool>();
    EXPECT_EQ(lit, tiles);
    Pointer(c, "up", release);
    c.Seconds(0.5);
    auto placements = Events("placement");
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0]["piece"], carried);
    EXPECT_TRUE(placements[0]["lines"].is_array());
    state = c.State();
    for (const auto& cell : state["cells"]) EXPECT_FALSE(cell["highlight"].get<bool>());
    const std::vector<int> beforeShuffle = TrayIds(state);
    EXPECT_EQ(std::set<int>(beforeShuffle.begin(), beforeShuffle.end()).count(4), 1u);  // the refill
    EXPECT_EQ(state["score"], placements[0]["points"]);
    c.Seconds(1.5);  // the score label has reached the display
    EXPECT_EQ(c.State()["scoreShown"], placements[0]["points"]);

    // The U key shuffles: the event lists the pieces that leave, then three new ones spawn.
    c.Send({{"cmd", "key"}, {"action", "down"}, {"key", "u"}});
    c.Step(1);
    c.Send({{"cmd", "key"}, {"action", "up"}, {"key", "u"}});
    c.Step(1);
    auto shuffles = Events("shuffle");
    ASSERT_EQ(shuffles.size(), 1u);
    EXPECT_EQ(shuffles[0]["pieces"].get<std::vector<int>>(), beforeShuffle);
    EXPECT_EQ(TrayIds(c.State()), (std::vector<int>{5, 6, 7}));

    // A piece dragged onto the trash is named by the trash event and its anchor's refill follows.
    c.Seconds(0.5);
    state = c.State();
    auto trash = c.FindButton("trash");
    ASSERT_FALSE(trash.is_null());
    const auto& first = state["tray"][0];
    const Vec2 from(first["x"].get<float>(), first["y"].get<float>());
    const Vec2 to(trash["x"].get<float>(), trash["y"].get<float>());
    Pointer(c, "down", from);
    Pointer(c, "move", from + Vec2(0, 16));
    for (int i = 1; i <= 6; ++i) Pointer(c, "move", Vec2::Lerp(from + Vec2(0, 16), to, i / 6.0f));
    Pointer(c, "up", to);
    auto trashes = Events("trash");
    ASSERT_EQ(trashes.size(), 1u);
    EXPECT_EQ(trashes[0]["piece"], first["id"]);
    EXPECT_EQ(trashes[0]["anchor"], first["anchor"]);
    spawns = Events("spawn");
    EXPECT_EQ(spawns.back()["piece"], 8);
    EXPECT_EQ(spawns.back()["anchor"], first["anchor"]);

    // Every id appeared in exactly one spawn.
    std::set<int> ids;
    for (const auto& s : spawns) EXPECT_TRUE(ids.insert(s["piece"].get<int>()).second);

    // The pause button pauses; continue resumes once the panel has closed.
    c.Click("pause");
    c.Seconds(1);
    ASSERT_EQ(Events("pause").size(), 1u);
    EXPECT_EQ(Events("pause")[0]["by"], "button");
    EXPECT_TRUE(Events("resume").empty());
    c.Click("pause_continue");
    c.Seconds(1.5);
    EXPECT_EQ(Events("resume").size(), 1u);
    EXPECT_FALSE(c.State()["gamePaused"]);
}

}  // namespace
}  // namespace tess::test
