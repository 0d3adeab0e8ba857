/*
 * Watches a running game and returns a message for the first rule its state breaks. AfterFrame
 * reads the trace lines captured since its last call, and CheckEvent turns them into expected
 * values: points scored, placements made, piece ids used. Only then is the live state compared
 * with them, because a score checked before its placement event was counted would look wrong. The
 * tray is compared with a snapshot kept from the previous call, so the counts depend on regular
 * calls during play. CompareTraces stands apart: it uses no state and compares two finished
 * traces.
 */
#include "app/InvariantChecker.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/Board.h"
#include "board/ItemGroupView.h"
#include "board/ItemViewManager.h"
#include "board/SpotView.h"
#include "match/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Trace.h"

namespace tess {

namespace {
std::string CellText(std::pair<int, int> c) {
    return "(" + std::to_string(c.first) + ", " + std::to_string(c.second) + ")";
}

// Piece ids an event names, if the trace gives them.
std::vector<int64_t> PieceIds(const nlohmann::json& event) {
    // Duplicates are kept: an id listed twice in one event reaches CheckEvent twice and is
    // reported there as used again.
    std::vector<int64_t> ids;
    for (const char* key : {"piece", "id"})
        if (event.contains(key) && event[key].is_number_integer()) ids.push_back(event[key]);
    if (event.contains("pieces") && event["pieces"].is_array())
        for (const auto& id : event["pieces"])
            if (id.is_number_integer()) ids.push_back(id);
    return ids;
}
}  // namespace

// A score already there when checking starts (a process that has run before) is taken as it is.
InvariantChecker::InvariantChecker() : points_(Data::Score()) { Trace::Capture(true); }

void InvariantChecker::NewMatch(Engine& engine) {
    // Without this reset, a new match starting with more time than the last one ended on would be
    // reported as a countdown going up. The expected points and the trace cursor carry on across
    // matches.
    timeLeft_.reset();
    trashesLeft_ = Data::TrashesLeft();
    placements_ = trashesUsed_ = piecesLeft_ = 0;
    tray_.clear();
    gone_.clear();
    usedPieces_.clear();
    (void)engine;
}

// Tests the claim against the state at the time of the call, after the frame, not at the moment
// the event was written. Null means nothing contradicts it, which is also the answer when there is
// no board or item manager to ask.
std::optional<std::string> InvariantChecker::CheckNoMovesLeft(Engine& engine) const {
    if (Data::TrashesLeft() > 0 || Data::ShufflesLeft() > 0)
        return "\"No Moves Left\" with " + std::to_string(Data::TrashesLeft()) + " trashes and " +
               std::to_string(Data::ShufflesLeft()) + " shuffles left";
    // A piece handed to the board stays shown until its placement has scored and refilled the tray.
    for (const ItemGroupView* piece : engine.FindObjectsOfType<ItemGroupView>())
        if (piece->GetFate() == ItemGroupView::Fate::Placed)
            return "\"No Moves Left\" while a placement is under way (piece " + std::to_string(piece->pieceId) + ")";
    Board* board = engine.FindObjectOfType<Board>();
    if (!board || !board->itemViewManager) return std::nullopt;
    const auto& items = board->itemViewManager->items;
    if (items.size() < 3)
        return "\"No Moves Left\" with " + std::to_string(items.size()) + " pieces in the tray (a refill is due)";
    // One free spot that takes one piece is enough to disprove the claim, so the search stops at
    // the first fit.
    for (const ItemGroupView* piece : items)
        for (const SpotView* spot : board->spots)
            if (spot && !spot->isBusy && !spot->isDisabled && board->CanDropItemGroup(piece, spot))
                return "\"No Moves Left\" while the piece on anchor " + std::to_string(piece->spotIndex) +
                       " fits at " + CellText({int(spot->position.x), int(spot->position.y)});
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckEvent(Engine& engine, const std::string& line) {
    // With exceptions turned off, a line that isn't valid JSON parses to a discarded value, which
    // is not an object and is skipped.
    const auto event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object()) return std::nullopt;
    const std::string type = event.value("type", "");
    if (type == "scene" && event.value("name", "") == "GamePlay") {
        NewMatch(engine);
    } else if (type == "placement") {
        ++placements_;
        // Placements of 30 and 45 make 75 here; after a submit event the expected score is 0
        // again. An event without points adds nothing.
        points_ += event.value("points", 0);
    } else if (type == "submit" || type == "submitPending") {
        points_ = 0;
    } else if (type == "gameover" && event.value("reason", "") == "No Moves Left") {
        if (auto v = CheckNoMovesLeft(engine)) return v;
    }
    if (type == "placement" || type == "trash" || type == "shuffle")
        for (int64_t id : PieceIds(event)) {
            // The set covers one match, so an id may appear again after the next GamePlay scene
            // event.
            if (!usedPieces_.insert(id).second)
                return "piece " + std::to_string(id) + " used again (" + type + ")";
        }
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::AfterFrame(Engine& engine) {
    // After one failure the counters are no longer kept up, so later results would mean nothing.
    if (failed_) return std::nullopt;
    auto fail = [&](const std::string& what) {
        failed_ = true;
        return std::optional<std::string>("frame " + std::to_string(engine.FrameCount()) + ": " + what);
    };

    Board* board = engine.FindObjectOfType<Board>();
    const auto& trace = Trace::Captured();
    // The cursor persists between calls so that no event is counted twice.
    for (; cursor_ < trace.size(); ++cursor_)
        if (auto v = CheckEvent(engine, trace[cursor_])) return fail(*v);

    if (Data::TrashesLeft() < 0 || Data::ShufflesLeft() < 0 || Data::BombsLeft() < 0)
        return fail("an allowance below 0: trashes " + std::to_string(Data::TrashesLeft()) + ", shuffles " +
                    std::to_string(Data::ShufflesLeft()) + ", bombs " + std::to_string(Data::BombsLeft()));
    if (Data::Score() != points_)
        return fail("score " + std::to_string(Data::Score()) + " is not the sum of the placements' points " +
                    std::to_string(points_));

    // The score and allowances hold in any scene; the countdown and tray are checked only during
    // play.
    if (engine.ActiveSceneName() != "GamePlay" || !board) return std::nullopt;

    const int timeLeft = Data::TimeLeft();
    if (timeLeft_ && timeLeft > *timeLeft_)
        return fail("the countdown went up from " + std::to_string(*timeLeft_) + " to " + std::to_string(timeLeft));
    timeLeft_ = timeLeft;
    // Only a drop counts as use: from 3 to 1 adds 2, while a rise just moves the baseline.
    if (trashesLeft_ && Data::TrashesLeft() < *trashesLeft_) trashesUsed_ += *trashesLeft_ - Data::TrashesLeft();
    trashesLeft_ = Data::TrashesLeft();

    if (!board->itemViewManager) return std::nullopt;
    const auto& items = board->itemViewManager->items;
    if (items.size() > 3) return fail(std::to_string(items.size()) + " pieces in the tray");
    std::set<int> anchors;
    for (const ItemGroupView* piece : items) {
        if (!anchors.insert(piece->spotIndex).second)
            return fail("two pieces on anchor " + std::to_string(piece->spotIndex));
        // Must run before this frame's departures are added below, so it compares against earlier
        // frames only.
        if (gone_.count(piece->pieceId))
            return fail("piece " + std::to_string(piece->pieceId) + " came back to the tray on anchor " +
                        std::to_string(piece->spotIndex));
    }
    // Pieces are known by id: a piece freed after it left may leave its address to a new one.
    for (const TrayPiece& before : tray_) {
        const ItemGroupView* piece = before.piece.Get();
        if (piece && std::find(items.begin(), items.end(), piece) != items.end()) continue;
        // Four placements and one trash need at least five departures; more departures than uses
        // are accepted.
        ++piecesLeft_;
        gone_.insert(before.id);
    }
    tray_.clear();
    for (ItemGroupView* piece : items)
        tray_.push_back({piece->pieceId, piece});
    // Each placement and each trash uses a piece that left the tray.
    if (placements_ + trashesUsed_ > piecesLeft_)
        return fail(std::to_string(placements_) + " placements and " + std::to_string(trashesUsed_) +
                    " trashes used only " + std::to_string(piecesLeft_) + " pieces from the tray");
    return std::nullopt;
}

std::optional<std::string> InvariantChecker::CompareTraces(const std::vector<std::string>& played,
                                                           const std::vector<std::string>& replayed,
                                                           const char* first, const char* second) {
    // Shared lines are compared first, so a differing line is reported ahead of a difference in
    // length. Traces of 5 and 3 lines whose first 3 match are reported by length.
    const size_t n = std::min(played.size(), replayed.size());
    for (size_t i = 0; i < n; ++i)
        if (played[i] != replayed[i])
            return "the traces differ at line " + std::to_string(i + 1) + ": " + first + " " + played[i] + ", " +
                   second + " " + replayed[i];
    if (played.size() != replayed.size())
        return "the traces differ in length: " + std::string(first) + " " + std::to_string(played.size()) +
               " lines, " + second + " " + std::to_string(replayed.size());
    return std::nullopt;
}

}  // namespace tess
