#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "GameClient.h"
#include "board/Board.h"
#include "board/SpotView.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/Image.h"

namespace tess::test {
namespace {

// Ordinary input at awkward moments of the real match screen, one frame at a time: the piece still
// flying to the board, a shuffle or trash in the middle of a placement, the U key before the tray fills,
// the end-of-moves check in the middle of a later placement.
class PlacementRaceTest : public ::testing::Test {
protected:
    struct Piece {
        int id = 0;
        int anchor = 0;
        Vec2 at;
        nlohmann::json tiles;
    };

    void SetUp() override { ServiceContext::ResetStatics(); }

    // A match with these rules from the local tournament's lobby, the tutorial closed and the tray full.
    std::unique_ptr<GameClient> Match(const std::string& rules = "{}") {
        auto file = dir.Path() / "rules.json";
        std::ofstream(file) << rules;
        auto c = std::make_unique<GameClient>(dir.Path(), false, 7, file.string());
        c->Seconds(1.2);
        c->Click("play");
        c->Click("lobby_play");
        c->Step(2);
        EXPECT_EQ(c->Scene(), "GamePlay");
        c->CloseTutorialAndWaitForTheTray();
        EXPECT_EQ(c->State()["tray"].size(), 3u);
        return c;
    }

    static std::vector<Piece> Tray(const nlohmann::json& state) {
        std::vector<Piece> out;
        for (const auto& j : state["tray"])
            out.push_back({j["id"], j["anchor"], {j["x"].get<float>(), j["y"].get<float>()}, j["tiles"]});
        return out;
    }

    // The first landing cell, in board order, where every tile of the piece finds a free cell.
    static std::optional<Vec2> Landing(const nlohmann::json& state, const Piece& piece) {
        nlohmann::json one = state;
        one["tray"] = nlohmann::json::array({{{"x", piece.at.x}, {"y", piece.at.y}, {"tiles", piece.tiles}}});
        auto fit = FirstFit(one);
        if (!fit) return std::nullopt;
        return fit->second;
    }

    static void Pointer(GameClient& c, const char* action, Vec2 at) {
        c.Send({{"cmd", "pointer"}, {"action", action}, {"x", at.x}, {"y", at.y}});
        c.Step(1);
    }
    static void Key(GameClient& c, const char* key) {
        c.Send({{"cmd", "key"}, {"action", "down"}, {"key", key}});
        c.Step(1);
        c.Send({{"cmd", "key"}, {"action", "up"}, {"key", key}});
        c.Step(1);
    }
    // Press, pass the drag threshold, carry the piece to `to` in a few moves, hold, release: one frame
    // for each pointer event.
    static void Carry(GameClient& c, Vec2 from, Vec2 to, int moves = 6, int hold = 8) {
        Pointer(c, "down", from);
        Pointer(c, "move", from + Vec2(0, 16));
        for (int i = 1; i <= moves; ++i)
            Pointer(c, "move", Vec2::Lerp(from + Vec2(0, 16), to, float(i) / moves));
        c.Step(hold);
        Pointer(c, "up", to);
    }
    // Where to release a piece picked up at its origin so that the origin lands on `cell`: the drag starts
    // 16 pixels above the press and the piece floats up to 288 reference pixels above the finger (192 a
    // second: 48 pixels a frame).
    static Vec2 OverCell(Vec2 cell, float lift = 288) { return cell + Vec2(0, 16 - lift); }
    static Vec2 ButtonAt(GameClient& c, const std::string& name) {
        auto b = c.FindButton(name);
        EXPECT_FALSE(b.is_null()) << name;
        return b.is_null() ? Vec2() : Vec2(b["x"].get<float>(), b["y"].get<float>());
    }

    static std::vector<nlohmann::json> Events(const std::string& type) {
        std::vector<nlohmann::json> out;
        for (const auto& line : Trace::Captured()) {
            auto j = nlohmann::json::parse(line);
            if (j["type"] == type) out.push_back(j);
        }
        return out;
    }
    static int PlacementsOf(int id) {
        int n = 0;
        for (const auto& p : Events("placement")) n += p["piece"] == id;
        return n;
    }
    // Three pieces, one on each anchor, none of them used before.
    static void ExpectAFullTrayOfFreshPieces(const nlohmann::json& state) {
        std::set<int> anchors, ids;
        for (const Piece& p : Tray(state)) {
            anchors.insert(p.anchor);
            ids.insert(p.id);
            EXPECT_EQ(PlacementsOf(p.id), 0) << "piece " << p.id << " is in the tray after its placement";
        }
        EXPECT_EQ(state["tray"].size(), 3u) << state["tray"].dump();
        EXPECT_EQ(anchors, (std::set<int>{0, 1, 2})) << state["tray"].dump();
        EXPECT_EQ(ids.size(), state["tray"].size());
    }

    TempDir dir;
};

// Right after the drop the piece's tiles are still flying to their cells; pressing one of them and
// dragging it elsewhere must not place the same piece again, on the board or in the trash.
TEST_F(PlacementRaceTest, APieceFlyingToTheBoardCannotBeGrabbedAgain) {
    enum class Second { Board, Trash };
    struct Case {
        const char* name;
        Second second;
        int moves;  // of the second carry, one frame each
        int hold;   // frames before the release
    };
    // Released on the board while the first placement still runs; carried onto the trash while it runs
    // and dropped there just after it ended.
    const Case cases[] = {{"second drop on the board", Second::Board, 2, 0},
                          {"second drop on the trash", Second::Trash, 6, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Second second = k.second;
        Trace::ResetProcessState();
        Trace::Capture(true);
        auto c = Match();
        auto state = c->State();
        const int trashes = state["trashesLeft"];
        std::optional<Piece> piece;
        std::optional<Vec2> landing;
        for (const Piece& p : Tray(state))
            if (!piece && (landing = Landing(state, p))) piece = p;
        ASSERT_TRUE(piece);

        Carry(*c, piece->at, OverCell(*landing));
        // The tiles are on their way (5 frames of flight, then the placement ends): press the tile at the
        // piece's origin, which is landing on the landing cell, and carry it off.
        state = c->State();
        ASSERT_EQ(PlacementsOf(piece->id), 0);
        Vec2 target = ButtonAt(*c, "trash");
        if (second == Second::Board) {
            auto again = Landing(state, *piece);
            ASSERT_TRUE(again);
            target = OverCell(*again, 3 * 48);  // risen for three frames
        }
        Carry(*c, *landing, target, k.moves, k.hold);
        c->Seconds(1.5);

        state = c->State();
        EXPECT_EQ(PlacementsOf(piece->id), 1);
        EXPECT_TRUE(Events("trash").empty());
        EXPECT_EQ(state["trashesLeft"], trashes);
        EXPECT_EQ(Events("placement").size(), 1u);
        EXPECT_EQ(state["score"], Events("placement").at(0)["points"]);
        ExpectAFullTrayOfFreshPieces(state);
        EXPECT_EQ(Events("spawn").size(), 4u);  // the first fill and one refill
        c.reset();
        ServiceContext::ResetStatics();
    }
}

// The U key while the dropped piece is still flying in: the shuffle replaces the three waiting pieces
// and the placement, when it ends, leaves the anchor it came from to the shuffle's new piece.
TEST_F(PlacementRaceTest, AShuffleDuringAPlacementLeavesThreePieces) {
    for (int frames : {0, 2, 4}) {
        SCOPED_TRACE("U pressed " + std::to_string(frames) + " frames after the drop");
        Trace::ResetProcessState();
        Trace::Capture(true);
        auto c = Match();
        auto state = c->State();
        const auto before = state;
        std::optional<Piece> piece;
        std::optional<Vec2> landing;
        for (const Piece& p : Tray(state))
            if (!piece && (landing = Landing(state, p))) piece = p;
        ASSERT_TRUE(piece);
        Carry(*c, piece->at, OverCell(*landing));
        c->Step(frames);
        Key(*c, "u");
        c->Seconds(1.5);

        state = c->State();
        EXPECT_EQ(PlacementsOf(piece->id), 1);
        EXPECT_EQ(state["shufflesLeft"], 1);
        ASSERT_EQ(Events("shuffle").size(), 1u);
        // The flying piece is not shuffled away (it is already on the board), and the shuffle names only
        // the pieces it took away.
        std::vector<int> waiting;
        for (const Piece& p : Tray(before))
            if (p.id != piece->id) waiting.push_back(p.id);
        EXPECT_EQ(Events("shuffle")[0]["pieces"].get<std::vector<int>>(), waiting);
        for (int id : waiting) EXPECT_EQ(PlacementsOf(id), 0);
        EXPECT_EQ(Events("spawn").size(), 6u);  // the first fill and the shuffle's three, no refill
        ExpectAFullTrayOfFreshPieces(state);
        c.reset();
        ServiceContext::ResetStatics();
    }
}

// The U key before the tray has filled: with the tutorial open (the intro waits for it) nothing is
// shuffled and nothing is used; between the first fill's spawns the shuffle fills the tray itself.
TEST_F(PlacementRaceTest, TheShuffleKeyBeforeTheTrayIsFullNeverGivesMoreThanThreePieces) {
    struct Case {
        const char* name;
        int piecesShown;  // when U is pressed
        int shufflesLeft;
        size_t spawns;
    };
    const Case cases[] = {{"tutorial open", 0, 2, 3}, {"one piece in", 1, 1, 4}, {"two pieces in", 2, 1, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Trace::ResetProcessState();
        Trace::Capture(true);
        auto file = dir.Path() / "rules.json";
        std::ofstream(file) << "{}";
        GameClient c(dir.Path(), false, 7, file.string());
        c.Seconds(1.2);
        c.Click("play");
        c.Click("lobby_play");
        c.Step(2);
        ASSERT_EQ(c.Scene(), "GamePlay");
        c.Seconds(1);
        ASSERT_TRUE(c.State()["tutorial"]["visible"]);
        if (k.piecesShown == 0) {
            Key(c, "u");
            c.Seconds(1);
            EXPECT_TRUE(c.State()["tray"].empty());
        }
        c.Click("tutorial_close");
        if (k.piecesShown > 0) {
            for (int i = 0; i < 600 && static_cast<int>(c.State()["tray"].size()) < k.piecesShown; ++i)
                c.Step(1);
            ASSERT_EQ(c.State()["tray"].size(), static_cast<size_t>(k.piecesShown));
            Key(c, "u");
        }
        c.Seconds(4);
        auto state = c.State();
        EXPECT_EQ(state["shufflesLeft"], k.shufflesLeft);
        EXPECT_EQ(Events("shuffle").size(), k.piecesShown == 0 ? 0u : 1u);
        EXPECT_EQ(Events("spawn").size(), k.spawns);
        ExpectAFullTrayOfFreshPieces(state);
        ServiceContext::ResetStatics();
        // A fresh install for the next case: its first match opens the tutorial again.
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
    }
}

// Every playable cell busy except `keep`, set on the real board as if earlier pieces had landed there.
void Clog(GameClient& c, const std::set<std::pair<int, int>>& keep) {
    Board* board = c.game->GetEngine().FindObjectOfType<Board>();
    ASSERT_NE(board, nullptr);
    for (SpotView* spot : board->spots) {
        if (spot->isDisabled || keep.count({int(spot->position.x), int(spot->position.y)})) continue;
        spot->AddItem(nullptr);
        spot->item->color = Color::Hex(0xE69F00);
    }
}

std::set<std::pair<int, int>> Targets(const nlohmann::json& state, const nlohmann::json& tiles,
                                      Vec2 landing) {
    std::set<std::pair<int, int>> out;
    for (const auto& cell : state["cells"]) {
        if (Vec2(cell["x"].get<float>(), cell["y"].get<float>()) != landing) continue;
        const int c = cell["c"], r = cell["r"];
        for (const auto& tile : tiles) {
            const auto& o = (c & 1) ? tile["offset2"] : tile["offset1"];
            out.insert({c + o[0].get<int>(), r + o[1].get<int>()});
        }
        break;
    }
    return out;
}

// The cell farthest from every cell of `from`.
Vec2 FarCell(const nlohmann::json& state, const std::set<std::pair<int, int>>& from) {
    Vec2 best;
    float bestDistance = -1;
    for (const auto& cell : state["cells"]) {
        if (cell["disabled"].get<bool>()) continue;
        float nearest = 1e9f;
        for (auto [c, r] : from)
            nearest = std::min(nearest,
                               std::hypot(float(c - cell["c"].get<int>()), float(r - cell["r"].get<int>())));
        if (nearest > bestDistance) {
            bestDistance = nearest;
            best = {cell["x"].get<float>(), cell["y"].get<float>()};
        }
    }
    return best;
}

// With no trash and no shuffle left, a failed drop's check falls four frames into a later placement that
// fills the board's last free cells: the lines it completes are not cleared yet and its refill has not
// spawned, but that board is not the one the player will face. The check leaves the judgement to the
// placement's own check, which finds the cleared lines and plays on.
TEST_F(PlacementRaceTest, AnEndOfMovesCheckInsideALaterPlacementDoesNotEndTheMatch) {
    auto c = Match(R"({"time": 900, "trashes": 0, "shuffles": 0})");
    auto state = c->State();
    const std::vector<Piece> tray = Tray(state);
    const Piece& last = tray[1];
    const Piece& missed = tray[0];
    auto landing = Landing(state, last);
    ASSERT_TRUE(landing);
    const auto cells = Targets(state, last.tiles, *landing);
    ASSERT_EQ(cells.size(), last.tiles.size());
    Clog(*c, cells);
    state = c->State();

    // A drop where the piece cannot fit: it goes home, and its check is due in 60 frames.
    Carry(*c, missed.at, OverCell(FarCell(state, cells)));
    const int missedAt = c->State()["frame"];
    // The last free cells taken 56 frames later; the placement clears its lines 18 frames after that.
    c->Step(56 - 17);
    Carry(*c, last.at, OverCell(*landing));
    ASSERT_EQ(c->State()["frame"].get<int>(), missedAt + 56);
    ASSERT_EQ(PlacementsOf(last.id), 0);
    c->Step(4);  // the failed drop's check
    c->Seconds(0.5);
    EXPECT_EQ(PlacementsOf(last.id), 1);
    ASSERT_GE(Events("placement").at(0)["linesCleared"].get<int>(), 1);

    c->Seconds(4);
    state = c->State();
    EXPECT_TRUE(Events("gameover").empty()) << Events("gameover").at(0).dump();
    EXPECT_NE(state["message"], "No Moves Left");
    ASSERT_EQ(c->Scene(), "GamePlay");
    EXPECT_TRUE(FirstFit(state).has_value());  // and a move is indeed left
}

// On a board that has settled the check keeps its timing: one second after the drop.
TEST_F(PlacementRaceTest, ASettledBoardWithoutMovesEndsOneSecondAfterTheDrop) {
    auto c = Match(R"({"time": 900, "trashes": 0, "shuffles": 0})");
    Clog(*c, {});
    auto state = c->State();
    ASSERT_FALSE(FirstFit(state).has_value());
    const Piece missed = Tray(state)[0];
    Carry(*c, missed.at, OverCell(FarCell(state, {{4, 4}})));
    const int droppedAt = c->State()["frame"];
    c->Seconds(1.1);
    ASSERT_EQ(Events("gameover").size(), 1u);
    EXPECT_EQ(Events("gameover")[0]["reason"], "No Moves Left");
    EXPECT_EQ(Events("gameover")[0]["frame"], droppedAt + 60);
    c->Seconds(2);
    EXPECT_EQ(c->Scene(), "GameOver");
}

// Where a release would land now: the cell nearest to the carried piece's origin (ties to the first in
// board order), and the cells its tiles would cover there if all of them are free.
std::set<std::pair<int, int>> LandingNow(const nlohmann::json& state) {
    const nlohmann::json* carried = nullptr;
    for (const auto& piece : state["tray"])
        if (piece["dragged"].get<bool>()) carried = &piece;
    if (!carried) return {};
    const Vec2 origin((*carried)["x"].get<float>(), (*carried)["y"].get<float>());
    Vec2 nearest;
    float best = 1e9f;
    std::map<std::pair<int, int>, bool> free;
    for (const auto& cell : state["cells"]) {
        const Vec2 at(cell["x"].get<float>(), cell["y"].get<float>());
        free[{cell["c"], cell["r"]}] = !cell["busy"].get<bool>() && !cell["disabled"].get<bool>();
        if (Vec2::Distance(at, origin) < best) {
            best = Vec2::Distance(at, origin);
            nearest = at;
        }
    }
    auto cells = Targets(state, (*carried)["tiles"], nearest);
    for (auto cell : cells)
        if (!free[cell]) return {};
    return cells;
}

std::set<std::pair<int, int>> Flagged(const nlohmann::json& state, const char* flag) {
    std::set<std::pair<int, int>> out;
    for (const auto& cell : state["cells"])
        if (cell[flag].get<bool>()) out.insert({cell["c"].get<int>(), cell["r"].get<int>()});
    return out;
}

// The cells of every line that would be complete with `landing` taken.
std::set<std::pair<int, int>> WouldClear(const nlohmann::json& state,
                                         const std::set<std::pair<int, int>>& landing) {
    std::map<std::pair<int, int>, bool> taken;
    for (const auto& cell : state["cells"])
        if (!cell["disabled"].get<bool>()) taken[{cell["c"], cell["r"]}] = cell["busy"].get<bool>();
    for (auto cell : landing) taken[cell] = true;
    std::set<std::pair<int, int>> out;
    if (landing.empty()) return out;
    for (const auto& line : BoardLines()) {
        std::vector<std::pair<int, int>> cells;
        bool full = true;
        for (auto cell : line)
            if (taken.count(cell)) {
                cells.push_back(cell);
                full = full && taken[cell];
            }
        if (full && !cells.empty()) out.insert(cells.begin(), cells.end());
    }
    return out;
}

// A quick drag ends while the piece is still rising above the finger. Every frame, the lit cells are
// where a release would land, the pulsing cells are the lines that release would clear, and a cell the
// piece has left shows far fainter than the landing cells while it fades out.
TEST_F(PlacementRaceTest, TheLandingPreviewFollowsThePieceEveryFrame) {
    auto c = Match();
    auto state = c->State();
    std::optional<Piece> piece;
    std::optional<Vec2> landing;
    for (const Piece& p : Tray(state))
        if (!piece && (landing = Landing(state, p))) piece = p;
    ASSERT_TRUE(piece);
    const auto cells = Targets(state, piece->tiles, *landing);
    // The rest of a diagonal through the landing is full, so that the drop there would clear it.
    const auto [c0, r0] = *cells.begin();
    const int diagonal = r0 - 2 + (c0 + 1) / 2;
    Board* board = c->game->GetEngine().FindObjectOfType<Board>();
    for (int k = 0; k < 9; ++k) {
        const int row = diagonal + 2 - (k + 1) / 2;
        if (row < 0 || row > 8 || cells.count({k, row})) continue;
        SpotView* spot = board->spots[static_cast<size_t>(row * 9 + k)];
        if (!spot->isDisabled) spot->AddItem(nullptr);
    }

    Pointer(*c, "down", piece->at);
    std::set<std::pair<int, int>> everLit;
    // Frames 0 and 1 carry the two moves; the piece rises for several frames after them.
    for (int frame = -1; frame < 10; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        if (frame == -1)
            Pointer(*c, "move", piece->at + Vec2(0, 16));
        else if (frame < 2)
            Pointer(*c, "move", Vec2::Lerp(piece->at + Vec2(0, 16), OverCell(*landing), (frame + 1) / 2.0f));
        else
            c->Step(1);
        state = c->State();
        const auto now = LandingNow(state);
        EXPECT_EQ(Flagged(state, "highlight"), now);
        EXPECT_EQ(Flagged(state, "preview"), WouldClear(state, now));
        everLit.insert(now.begin(), now.end());
        for (SpotView* spot : board->spots) {
            const float shown = spot->highlight->color.a * spot->highlight->DisplayAlpha();
            if (now.count({int(spot->position.x), int(spot->position.y)})) {
                EXPECT_GE(shown, 0.5f);
            } else {
                EXPECT_LE(shown, 0.3f) << spot->position.x << "," << spot->position.y;
            }
        }
    }
    state = c->State();
    EXPECT_EQ(LandingNow(state), cells);                        // risen fully, over the cell aimed at
    EXPECT_GT(Flagged(state, "preview").size(), cells.size());  // the diagonal pulses
    EXPECT_GT(everLit.size(), cells.size());                    // and it passed over others on the way
    Pointer(*c, "up", OverCell(*landing));
    c->Seconds(0.5);
    ASSERT_EQ(Events("placement").size(), 1u);
    std::set<std::pair<int, int>> placed;
    const nlohmann::json placement = Events("placement")[0];
    for (const auto& cell : placement["cells"]) placed.insert({cell[0].get<int>(), cell[1].get<int>()});
    EXPECT_EQ(placed, cells);
}

}  // namespace
}  // namespace tess::test
