#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Random.h"
#include "platform/core/Vec2.h"

namespace tess {

class Game;

// A player made of code. It reads the same state the control protocol reports (cells, tray, buttons)
// and plays through the real pointer path: press on a piece, drag it so that it lands where it wants,
// release; it drops a piece on the trash or presses shuffle when nothing fits. Through the menus it
// presses play, enters tournament matches and submits, until the match is over and it is back Home.
class AutoplayBot {
public:
    struct Cell {
        int c = 0, r = 0;
        bool busy = false, disabled = false;
        Vec2 position;  // reference pixels
    };
    struct Piece {
        int id = -1;  // the tray's piece number, when the state gives one
        int anchor = 0;
        Vec2 origin;  // reference pixels
        std::vector<std::pair<Vec2, Vec2>> offsets;  // per tile: offset1 (even landing column), offset2 (odd)
    };
    struct Move {
        int piece = -1;   // index into the tray
        int landing = -1;  // index into the cells
        double value = 0;
    };

    // (piece id, landing cell) pairs whose drag was let go and did not land.
    using Failures = std::set<std::pair<int, int>>;

    // The longest wait for a submitted match's final result (an opponent still playing, a slow check).
    static constexpr double ResultWaitSeconds = 180;
    // A run of the bot ends within this many frames of game time at the given rate, whatever happens.
    static int64_t FrameBudget(double fps) { return static_cast<int64_t>(fps * 3600.0); }

    // A varied bot (--autoplay-seed) also thinks a while of its own before each placement, so bots of
    // different seeds play the same tray differently against the clock.
    explicit AutoplayBot(uint64_t seed, bool varied = false) : random_(seed), varied_(varied) {}
    // The bot of an --autoplay run: its own seed when given (varied play), else one from the game's.
    static AutoplayBot ForRun(const std::optional<uint64_t>& autoplaySeed, uint64_t gameSeed) {
        return AutoplayBot(autoplaySeed.value_or(gameSeed ^ 0x9e3779b97f4a7c15ULL), autoplaySeed.has_value());
    }

    // One decision per frame: queues pointer input on the game. Returns false once the bot is done
    // (the match was played and the game is back Home).
    bool Tick(Game& game);

    // The move planner on its own (tests): the best placement, or none when nothing fits.
    // Placements in `failed` are left out.
    static std::optional<Move> BestMove(const std::vector<Cell>& cells, const std::vector<Piece>& tray,
                                        const Failures& failed = {});
    static std::vector<Cell> ReadCells(const nlohmann::json& state);
    static std::vector<Piece> ReadTray(const nlohmann::json& state);

private:
    struct Gesture {
        std::vector<std::pair<int, Vec2>> steps;  // action (0 down, 1 move, 2 up) at a position, one per frame
        size_t next = 0;
        int waitFrames = 0;  // frames to hold after a step
    };
    void Click(Vec2 at);
    void Drag(Vec2 from, Vec2 to, double fps);
    // After a placement drag: did the piece land? Remembers the drags that did not.
    void CheckLastDrop(const std::vector<Piece>& tray);
    void PlayGesture(Game& game);
    bool PressButton(const nlohmann::json& state, const char* name);
    // With a tournament server: its screens are not drawn yet, so the bot presses their buttons by
    // calling the platform. Empty when no screen of the server's is up (the game's own scenes are).
    std::optional<bool> DriveServerScreens(Game& game);

    Random random_;
    bool varied_ = false;
    Gesture gesture_;
    int cooldown_ = 0;
    bool playedMatch_ = false;
    int64_t lastPlacementFrame_ = 0;
    std::optional<std::pair<int, int>> pendingDrop_;  // the last placement drag: piece id, landing
    Failures failed_;
    bool givingUp_ = false;  // ending the match from the pause panel
    // When the server's results screen came up: the wait for the final word is bounded from there.
    std::optional<std::chrono::steady_clock::time_point> resultsSince_;
};

}  // namespace tess
