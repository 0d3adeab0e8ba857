#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace tess {

class Engine;
class ItemGroupView;

// Watches a run frame by frame for states a fair match can never be in (--check-invariants, tests,
// fuzzing): more than three pieces in the tray or two on one anchor, a piece used twice, a score that is
// not the sum of the placements' points, an allowance below 0, "No Moves Left" while a move exists or a
// placement is still under way, a countdown that goes up. It reads the game's state and its trace
// (which it switches on), and changes nothing.
class InvariantChecker {
public:
    InvariantChecker();

    // Checks the state the frame just run left behind. Returns the first violation, as
    // "frame N: what", once; later frames are not checked.
    std::optional<std::string> AfterFrame(Engine& engine);

    // The first difference between a run's trace and its replay's, or nothing when they are the same.
    static std::optional<std::string> CompareTraces(const std::vector<std::string>& played,
                                                    const std::vector<std::string>& replayed,
                                                    const char* first = "played", const char* second = "replayed");

private:
    void NewMatch(Engine& engine);
    std::optional<std::string> CheckEvent(Engine& engine, const std::string& line);
    std::optional<std::string> CheckNoMovesLeft(Engine& engine) const;

    bool failed_ = false;
    size_t cursor_ = 0;  // trace lines already read
    int points_ = 0;     // placements' points since the last submission
    std::optional<int> timeLeft_;
    std::optional<int> trashesLeft_;
    int placements_ = 0;
    int trashesUsed_ = 0;
    int piecesLeft_ = 0;  // pieces that have left the tray this match
    struct TrayPiece {
        int64_t id = 0;
        Handle<ItemGroupView> piece;
    };
    std::vector<TrayPiece> tray_;  // as the last frame left it
    std::set<int64_t> gone_;
    std::set<int64_t> usedPieces_;
};

}  // namespace tess
