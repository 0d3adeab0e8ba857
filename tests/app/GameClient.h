#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/ControlServer.h"
#include "app/Game.h"
#include "platform/core/Engine.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Trace.h"
#include "platform/core/Vec2.h"
#include "support/TempFolder.h"

namespace tess::test {

struct Cell {
    int c, r;
    bool free;
    Vec2 at;
};

// The first placement, in board order, where every tile of some tray piece finds a free cell.
inline std::optional<std::pair<Vec2, Vec2>> FirstFit(const nlohmann::json& state) {
    std::map<std::pair<int, int>, Cell> cells;
    for (const auto& j : state["cells"])
        cells[{j["c"], j["r"]}] = {j["c"], j["r"], !j["busy"].get<bool>() && !j["disabled"].get<bool>(),
                                   {j["x"].get<float>(), j["y"].get<float>()}};
    for (const auto& piece : state["tray"]) {
        for (const auto& [key, landing] : cells) {
            bool fits = true;
            for (const auto& tile : piece["tiles"]) {
                const auto& o = (landing.c & 1) ? tile["offset2"] : tile["offset1"];
                auto it = cells.find({landing.c + o[0].get<int>(), landing.r + o[1].get<int>()});
                if (it == cells.end() || !it->second.free) {
                    fits = false;
                    break;
                }
            }
            if (fits) return std::pair{Vec2(piece["x"].get<float>(), piece["y"].get<float>()), landing.at};
        }
    }
    return std::nullopt;
}

// The board's 27 lines as (column, row) lists: the 9 columns, then the diagonals each way; slots that are
// not cells are left for the caller to skip.
inline std::vector<std::vector<std::pair<int, int>>> BoardLines() {
    std::vector<std::vector<std::pair<int, int>>> lines;
    for (int d = 0; d < 9; ++d) {
        std::vector<std::pair<int, int>> column, clockwise, counter;
        for (int k = 0; k < 9; ++k) {
            column.push_back({d, k});
            clockwise.push_back({k, d + 2 - (k + 1) / 2});
            counter.push_back({8 - k, d + 2 - (k + 1) / 2});
        }
        lines.push_back(column);
        lines.push_back(clockwise);
        lines.push_back(counter);
    }
    return lines;
}

// Drives a whole headless game in-process through the control protocol, as an outside tool would.
class GameClient {
public:
    // The match invariants are checked after every frame unless a test breaks them on purpose.
    explicit GameClient(const std::filesystem::path& dataDir, bool dev, uint64_t seed = 7,
                        std::optional<std::string> rules = std::nullopt, bool checkInvariants = true)
        : GameClient(MakeOptions(dataDir, dev, seed, std::move(rules), checkInvariants)) {}
    // Any other run (recording, replaying): control mode is switched on here.
    explicit GameClient(Options o) {
        o.headless = o.control = true;
        // As a fresh process starts it.
        ServiceContext::ResetStatics();
        Trace::Capture(true);
        game = std::make_unique<Game>(o);
        game->GetEngine().LoadSceneNow(0);
        server = std::make_unique<ControlServer>(*game);
    }
    ~GameClient() {
        if (game && game->Violation()) ADD_FAILURE() << *game->Violation();
        server.reset();
        game.reset();
        ServiceContext::ResetStatics();
    }

    static Options MakeOptions(const std::filesystem::path& dataDir, bool dev, uint64_t seed,
                               std::optional<std::string> rules, bool checkInvariants = true) {
        Options o;
        o.checkInvariants = checkInvariants;
        o.rules = std::move(rules);
        o.dev = dev;
        o.seed = seed;
        o.dataDir = dataDir.string();
        return o;
    }

    nlohmann::json Send(const nlohmann::json& command) {
        bool quit = false;
        return server->Handle(command.dump(), quit);
    }
    nlohmann::json State() { return Send({{"cmd", "state"}}); }
    void Step(int frames) { Send({{"cmd", "step"}, {"frames", frames}}); }
    void Seconds(double s) { Step(static_cast<int>(s * 60 + 0.5)); }
    std::string Scene() { return State()["scene"]; }

    nlohmann::json FindButton(const std::string& name) {
        nlohmann::json state = State();
        for (auto& b : state["buttons"])
            if (b["name"] == name) return b;
        return nullptr;
    }
    bool HasVisibleButton(const std::string& name) {
        auto b = FindButton(name);
        return !b.is_null() && b["visible"].get<bool>();
    }
    // Press and release on the button's reported centre.
    void Click(const std::string& name) {
        auto b = FindButton(name);
        ASSERT_FALSE(b.is_null()) << "no button " << name << " in " << State().dump();
        Send({{"cmd", "pointer"}, {"action", "down"}, {"x", b["x"]}, {"y", b["y"]}});
        Step(1);
        Send({{"cmd", "pointer"}, {"action", "up"}, {"x", b["x"]}, {"y", b["y"]}});
        Step(1);
    }
    // Drags a tray piece by the real pointer path so that its origin lands on a cell: the drag starts 16
    // pixels above the press, and the piece floats 1.5 world units (288 reference pixels) above the finger.
    void DragPiece(Vec2 origin, Vec2 cell) {
        auto at = [this](const char* action, Vec2 p) {
            Send({{"cmd", "pointer"}, {"action", action}, {"x", p.x}, {"y", p.y}});
            Step(1);
        };
        at("down", origin);
        at("move", origin + Vec2(0, 16));
        Vec2 release = cell + Vec2(0, 16 - 288);
        for (int i = 1; i <= 6; ++i) at("move", Vec2::Lerp(origin + Vec2(0, 16), release, i / 6.0f));
        Step(8);
        at("up", release);
    }
    // The first match of a fresh install opens the tutorial: close it as a player would, then let the
    // board's intro bring the tray in.
    void CloseTutorialAndWaitForTheTray() {
        Seconds(1);  // the panel opens by itself early in the match
        if (State()["tutorial"]["visible"].get<bool>()) Click("tutorial_close");
        Seconds(2.5);
    }
    // From the start of a development run into its match, the tutorial closed and the tray in.
    void EnterDevMatch() {
        Seconds(1.2);
        Click("play");
        Step(2);
        ASSERT_EQ(Scene(), "GamePlay");
        CloseTutorialAndWaitForTheTray();
    }
    // A development match with one placement, ended from the pause panel: GameOver is up.
    void PlayADevMatchToGameOver() {
        ASSERT_NO_FATAL_FAILURE(EnterDevMatch());
        ASSERT_TRUE(PlaceAnyPiece());
        Seconds(1);
        Click("pause");
        Seconds(1);
        Click("pause_end");
        Step(2);
        ASSERT_EQ(Scene(), "GameOver");
    }
    // Places the first tray piece that fits somewhere; false when none does.
    bool PlaceAnyPiece() {
        auto move = FirstFit(State());
        if (!move) return false;
        DragPiece(move->first, move->second);
        return true;
    }
    int TraceCount(const std::string& type) const {
        int n = 0;
        for (const auto& line : Trace::Captured())
            if (nlohmann::json::parse(line)["type"] == type) ++n;
        return n;
    }

    std::unique_ptr<Game> game;
    std::unique_ptr<ControlServer> server;
};

using TempDir = TempFolder;

}  // namespace tess::test
