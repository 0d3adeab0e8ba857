#include "board/Board.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "anim/Utils.h"
#include "audio/SoundManager.h"
#include "board/HexagonGrid.h"
#include "board/ItemGroupView.h"
#include "board/ItemView.h"
#include "board/ItemViewManager.h"
#include "board/NativeCalls.h"
#include "board/SpotView.h"
#include "match/Data.h"
#include "match/OverlayPanelView.h"
#include "match/Scenes.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/Announcer.h"

namespace tess {

namespace {

std::string Coordinates(Vec2 p) {
    return "(" + std::to_string(static_cast<int>(p.x)) + ", " + std::to_string(static_cast<int>(p.y)) + ")";
}

}  // namespace

// --- lifecycle -------------------------------------------------------------------------------------

void Board::Awake() {
    Data::Init();
    engine().targetFrameRate = 60;
    runningPlacements_.reserve(8);  // more at once than a tray's worth is rare; no heap call per drop
    if (auto* tray = engine().FindObjectOfType<ItemViewManager>()) itemViewManager = tray;
    if (auto* layout = gameObject().GetComponent<HexagonGrid>()) grid = layout;
    SoundManager::PlaySound(SoundEvent::GameStart);
}

void Board::OnEnable() {
    Data::OnTrashUsed().Subscribe(this, &Board::CheckAndHandleGameOver);
    Data::OnShuffleUsed().Subscribe(this, &Board::CheckAndHandleGameOver);
    Data::OnBombUsed().Subscribe(this, &Board::CheckAndHandleGameOver);
}

// The line tables and the drag's lists before the first drag needs them, so no frame of play builds
// or grows them.
void Board::Start() {
    Lines();
    CellPositions();  // its tables made now, not in the first drag
    constexpr size_t MostTilesOfAPiece = 16;
    dragDestination_.reserve(MostTilesOfAPiece);
    fitScratch_.reserve(MostTilesOfAPiece);
    previewFlags_.reserve(spots.size());
    // Placements overlap only while tiles land and lines go: a few are ever in flight at once.
    constexpr size_t MostPlacementsInFlight = 8;
    sparePlacements_.reserve(MostPlacementsInFlight);
    for (int i = 0; i < 3; ++i) GiveBack(TakePlacement());
}

std::unique_ptr<Board::Placement> Board::TakePlacement() {
    if (!sparePlacements_.empty()) {
        std::unique_ptr<Placement> placement = std::move(sparePlacements_.back());
        sparePlacements_.pop_back();
        return placement;
    }
    auto placement = std::make_unique<Placement>();
    constexpr size_t MostTilesOfAPiece = 16;
    placement->cells.reserve(MostTilesOfAPiece);
    placement->columns.reserve(static_cast<size_t>(std::max(0, Columns())));
    placement->diagonals.reserve(2 * DiagonalsPerDirection);
    return placement;
}

void Board::GiveBack(std::unique_ptr<Placement> placement) {
    if (!placement) return;
    placement->cells.clear();
    placement->columns.clear();
    placement->diagonals.clear();
    sparePlacements_.push_back(std::move(placement));
}

void Board::OnDisable() {
    Data::OnTrashUsed().Unsubscribe(this, &Board::CheckAndHandleGameOver);
    Data::OnShuffleUsed().Unsubscribe(this, &Board::CheckAndHandleGameOver);
    Data::OnBombUsed().Unsubscribe(this, &Board::CheckAndHandleGameOver);
}

int Board::Columns() const {
    return grid ? grid->columns : 0;
}
int Board::Rows() const {
    return grid ? grid->rows : 0;
}

SpotView* Board::SpotAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= Columns() || row >= Rows()) return nullptr;
    const size_t index =
        static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(Columns());
    return index < spots.size() ? spots[index] : nullptr;
}

// --- placement -------------------------------------------------------------------------------------

const std::vector<Vec2>& Board::CellPositions() const {
    // The cells' world positions only change with the board's own frame or a cell's local position, so
    // they are walked again only then, not on every drag step (81 parent-chain walks each time).
    const Transform& frame = transform();
    const Vec3 framePosition = frame.Position();
    const Quat frameRotation = frame.Rotation();
    const Vec3 frameScale = frame.LossyScale();
    bool valid = cellPositions_.size() == spots.size() && framePosition == cachedFramePosition_ &&
                 frameRotation == cachedFrameRotation_ && frameScale == cachedFrameScale_;
    // A cell's transform is its object's for good, so it is kept beside the cell: the check below
    // runs on every drag step and touches only the cached entry and the transform itself.
    const GameObject* frameObject = &gameObject();
    for (size_t i = 0; valid && i < spots.size(); ++i) {
        const CachedCell& cell = cachedCells_[i];
        valid = spots[i] && spots[i] == cell.spot && cell.transform->gameObject().Parent() == frameObject &&
                cell.transform->localPosition == cell.local;
    }
    if (valid) return cellPositions_;
    cellPositions_.resize(spots.size());
    cachedCells_.assign(spots.size(), CachedCell{});
    for (size_t i = 0; i < spots.size(); ++i) {
        if (!spots[i]) continue;
        const Transform& cell = spots[i]->transform();
        cellPositions_[i] = cell.Position().XY();
        cachedCells_[i] = {spots[i], &cell, cell.localPosition};
    }
    cachedFramePosition_ = framePosition;
    cachedFrameRotation_ = frameRotation;
    cachedFrameScale_ = frameScale;
    return cellPositions_;
}

SpotView* Board::GetSpotView(const ItemGroupView* itemGroup) const {
    if (!itemGroup) return nullptr;
    const Vec2 origin = itemGroup->transform().Position().XY();
    const std::vector<Vec2>& positions = CellPositions();
    SpotView* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < spots.size(); ++i) {
        if (!spots[i]) continue;
        const float distance = Vec2::Distance(positions[i], origin);
        if (distance < best) {  // ties keep the earlier cell
            best = distance;
            nearest = spots[i];
        }
    }
    return nearest;
}

void Board::FillDestinationSpots(const ItemGroupView* itemGroup, const SpotView* spot,
                                 std::vector<SpotView*>& destination) const {
    destination.clear();
    if (!spot || !itemGroup) return;
    const bool laidOut = Lines().laidOut;
    const int parity = static_cast<int>(spot->position.x) % 2;
    for (const ItemView* tile : itemGroup->items) {
        if (!tile) continue;
        const Vec2 target = spot->position + (parity == 1 ? tile->offset2 : tile->offset1);
        auto takes = [&target](const SpotView* cell) {
            return cell && !cell->isBusy && !cell->isDisabled &&
                   Vec2::Distance(cell->position, target) < 0.01f;
        };
        if (laidOut) {
            // Every cell carries the coordinates of its slot: the only candidate is the slot at the target.
            SpotView* cell =
                SpotAt(static_cast<int>(std::lround(target.x)), static_cast<int>(std::lround(target.y)));
            if (takes(cell)) destination.push_back(cell);
            continue;
        }
        for (SpotView* cell : spots)
            if (takes(cell)) destination.push_back(cell);
    }
}

std::vector<SpotView*> Board::GetDestinationSpots(const ItemGroupView* itemGroup,
                                                  const SpotView* spot) const {
    std::vector<SpotView*> destination;
    FillDestinationSpots(itemGroup, spot, destination);
    return destination;
}

bool Board::CanDropItemGroup(const ItemGroupView* itemGroup, const SpotView* spot) const {
    // A piece without tiles (a broken template) fits nowhere rather than everywhere.
    if (!itemGroup || itemGroup->items.empty()) return false;
    FillDestinationSpots(itemGroup, spot, fitScratch_);
    return fitScratch_.size() == itemGroup->items.size();
}

void Board::HideHighlights() {
    for (SpotView* spot : spots)
        if (spot) spot->HideHighlight();
}

void Board::ClearPreview() {
    for (SpotView* spot : spots)
        if (spot) spot->canBeCollected = false;
}

void Board::HandleDragItem(ItemGroupView* itemGroup) {
    if (!itemGroup || !itemGroup->InTray()) return;
    SpotView* spot = GetSpotView(itemGroup);
    if (spot && Log::Enabled(LogLevel::Debug)) Log::Debug("spot " + Coordinates(spot->position));
    FillDestinationSpots(itemGroup, spot, dragDestination_);
    if (itemGroup->items.empty() || dragDestination_.size() != itemGroup->items.size())
        dragDestination_.clear();
    // Runs on every frame the piece moves: cells that stay under it keep their highlight as it is, the
    // ones it has left go dark, new ones light up.
    for (SpotView* cell : spots)
        if (cell && cell->IsHighlighted() &&
            std::find(dragDestination_.begin(), dragDestination_.end(), cell) == dragDestination_.end())
            cell->HideHighlight();
    for (size_t i = 0; i < dragDestination_.size(); ++i)
        dragDestination_[i]->ShowHighlight(itemGroup->items[i]);
    if (!dragDestination_.empty())
        CheckDropAndCollect(dragDestination_);
    else
        ClearPreview();
}

void Board::HandleDropItem(ItemGroupView* itemGroup) {
    // A piece that has left the tray (placed, trashed, shuffled away) is never dropped again.
    if (!itemGroup || !itemGroup->InTray()) return;
    HideHighlights();
    // The lift after the last drag step can move the piece off the previewed place; a preview left
    // behind would keep its line pulsing with no piece in hand.
    ClearPreview();
    SpotView* spot = GetSpotView(itemGroup);
    // A tournament scores nothing after its clock has run out: a drag still held then (the overlay
    // stops new presses only) lands back in the tray.
    const bool tooLate = Data::ClockRanOut() && TournamentPlatform::Current().MatchInProgress();
    if (tooLate && Trace::Enabled()) Trace::Emit("lateDrop", {{"piece", itemGroup->pieceId}});
    if (!tooLate && CanDropItemGroup(itemGroup, spot)) {
        // Placed from this moment, though shown until its tiles have landed: it can no longer be picked
        // up, trashed or shuffled.
        itemGroup->Retire(ItemGroupView::Fate::Placed);
        std::unique_ptr<Placement> placement = TakePlacement();
        FillDestinationSpots(itemGroup, spot, placement->cells);
        StartCoroutine(HandleSuccessDrop(itemGroup, std::move(placement)), "HandleSuccessDrop");
    } else
        HandleFailedDrop(itemGroup);
    StartCoroutine(CheckAndHandleGameOverProcessing(), "CheckAndHandleGameOverProcessing");
}

void Board::HandleFailedDrop(ItemGroupView* itemGroup) {
    if (itemGroup) StartCoroutine(itemGroup->MoveToPlace(), "MoveToPlace");
}

// --- lines -----------------------------------------------------------------------------------------

const Board::LineTable& Board::Lines() const {
    // Built once the board is laid out (its slots, their shape and coordinates do not change in a match).
    if (lines_.builtFor == spots.size() && lines_.columns.size() == static_cast<size_t>(Columns()))
        return lines_;
    lines_ = {};
    lines_.builtFor = spots.size();
    const int columns = Columns();
    auto index = [this, columns](int column, int row) -> int {
        const SpotView* spot = SpotAt(column, row);
        return spot && !spot->isDisabled ? row * columns + column : -1;
    };
    lines_.columns.resize(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < Rows(); ++row)
            if (int i = index(column, row); i >= 0) lines_.columns[static_cast<size_t>(column)].push_back(i);
    for (bool isClockwise : {true, false}) {
        auto& diagonals = isClockwise ? lines_.clockwise : lines_.counterClockwise;
        diagonals.resize(DiagonalsPerDirection);
        for (int diagonal = 0; diagonal < DiagonalsPerDirection; ++diagonal)
            for (int k = 0; k < columns; ++k) {
                const int column = isClockwise ? k : columns - 1 - k;
                const int row = diagonal + 2 - (k + 1) / 2;  // climbs one row at every odd step
                if (int i = index(column, row); i >= 0) diagonals[static_cast<size_t>(diagonal)].push_back(i);
            }
    }
    lines_.laidOut = columns > 0;
    for (size_t i = 0; lines_.laidOut && i < spots.size(); ++i)
        lines_.laidOut =
            !spots[i] || spots[i]->position == Vec2(static_cast<float>(static_cast<int>(i) % columns),
                                                    static_cast<float>(static_cast<int>(i) / columns));
    return lines_;
}

const std::vector<int>& Board::ColumnCells(int column) const {
    static const std::vector<int> none;
    const auto& columns = Lines().columns;
    return column >= 0 && column < static_cast<int>(columns.size()) ? columns[static_cast<size_t>(column)]
                                                                    : none;
}

const std::vector<int>& Board::DiagonalCells(int diagonal, bool isClockwise) const {
    static const std::vector<int> none;
    const auto& diagonals = isClockwise ? Lines().clockwise : Lines().counterClockwise;
    return diagonal >= 0 && diagonal < static_cast<int>(diagonals.size())
               ? diagonals[static_cast<size_t>(diagonal)]
               : none;
}

std::vector<SpotView*> Board::GetColumn(int column) const {
    std::vector<SpotView*> line;
    for (int i : ColumnCells(column)) line.push_back(spots[static_cast<size_t>(i)]);
    return line;
}

std::vector<SpotView*> Board::GetDiagonal(int diagonal, bool isClockwise) const {
    std::vector<SpotView*> line;
    for (int i : DiagonalCells(diagonal, isClockwise)) line.push_back(spots[static_cast<size_t>(i)]);
    return line;
}

bool Board::AllBusy(const std::vector<int>& line) const {
    // A line with no playable cell is never complete; otherwise it would score on every placement.
    if (line.empty()) return false;
    for (int i : line)
        if (!spots[static_cast<size_t>(i)]->isBusy) return false;
    return true;
}

bool Board::IsColumnCompleted(int column) const {
    return AllBusy(ColumnCells(column));
}

bool Board::IsDiagonalCompleted(int diagonal, bool isClockwise) const {
    return AllBusy(DiagonalCells(diagonal, isClockwise));
}

void Board::CollectColumn(int column) {
    for (int i : ColumnCells(column)) spots[static_cast<size_t>(i)]->Collect();
}

void Board::CollectDiagonal(int diagonal, bool isClockwise) {
    for (int i : DiagonalCells(diagonal, isClockwise)) spots[static_cast<size_t>(i)]->Collect();
}

std::vector<int> Board::GetCompletedColumns() const {
    std::vector<int> completed;
    FillCompletedColumns(completed);
    return completed;
}

void Board::FillCompletedColumns(std::vector<int>& completed) const {
    completed.clear();
    for (int column = 0; column < Columns(); ++column)
        if (IsColumnCompleted(column)) completed.push_back(column);
}

std::vector<Board::Diagonal> Board::GetCompletedDiagonals() const {
    std::vector<Diagonal> completed;
    FillCompletedDiagonals(completed);
    return completed;
}

void Board::FillCompletedDiagonals(std::vector<Diagonal>& completed) const {
    completed.clear();
    for (bool isClockwise : {true, false})
        for (int diagonal = 0; diagonal < DiagonalsPerDirection; ++diagonal)
            if (IsDiagonalCompleted(diagonal, isClockwise)) completed.emplace_back(diagonal, isClockwise);
}

void Board::CheckDropAndCollect(const std::vector<SpotView*>& destinationSpots) {
    // Which cells belong to a line the drop would complete; a cell that already pulses for one keeps its
    // cycle, the others stop after theirs.
    previewFlags_.assign(spots.size(), 0);
    auto flag = [this](const std::vector<int>& line) {
        for (int i : line) previewFlags_[static_cast<size_t>(i)] = 1;
    };
    // Pretend the piece is down for the line checks, then lift it again.
    for (SpotView* spot : destinationSpots) spot->isBusy = true;
    for (const SpotView* spot : destinationSpots) {
        const int column = static_cast<int>(spot->position.x);
        if (IsColumnCompleted(column)) flag(ColumnCells(column));
    }
    for (bool isClockwise : {true, false})
        for (int diagonal = 0; diagonal < DiagonalsPerDirection; ++diagonal)
            if (IsDiagonalCompleted(diagonal, isClockwise)) flag(DiagonalCells(diagonal, isClockwise));
    for (SpotView* spot : destinationSpots) spot->isBusy = false;
    for (size_t i = 0; i < spots.size(); ++i) {
        if (!spots[i]) continue;
        if (previewFlags_[i])
            spots[i]->PlayTestAnimation();  // nothing new for a cell already pulsing
        else
            spots[i]->canBeCollected = false;
    }
}

// --- scoring ---------------------------------------------------------------------------------------

Routine Board::HandleSuccessDrop(ItemGroupView* itemGroup, std::unique_ptr<Placement> placement) {
    const std::vector<SpotView*>& destSpots = placement->cells;
    const Handle<ItemGroupView> piece(itemGroup);
    const int pieceId = itemGroup->pieceId;
    const int sequence = ++placementsStarted_;
    runningPlacements_.push_back(sequence);
    Data::SetGameStarted(true);
    SoundManager::PlaySound(SoundEvent::ItemDropped);
    NativeCalls::Vibrate(0);

    Vec3 accumPosition{};
    RoutineHandle lastMove;
    for (size_t i = 0; i < destSpots.size() && i < itemGroup->items.size(); ++i) {
        ItemView* tile = itemGroup->items[i];
        SpotView* cell = destSpots[i];
        const Vec3 target = cell->transform().Position();
        lastMove = StartCoroutine(Utils::MoveTo(tile->transform(), target, 0.075f));
        cell->AddItem(tile);  // busy from this moment: a later drop sees the cell taken
        accumPosition += target;
    }
    // A plain loop rather than a predicate wait: GCC 12 destroys a capturing temporary in a co_await twice.
    while (lastMove.IsRunning()) co_await NextFrame();

    for (SpotView* cell : destSpots) cell->AnimateAddItem();
    int score = static_cast<int>(destSpots.size());
    FillCompletedColumns(placement->columns);
    const std::vector<int>& clearedColumns = placement->columns;
    score += static_cast<int>(clearedColumns.size()) * Columns();
    FillCompletedDiagonals(placement->diagonals);
    const std::vector<Diagonal>& clearedDiagonals = placement->diagonals;
    score += static_cast<int>(clearedDiagonals.size()) * Columns();
    const int lines = static_cast<int>(clearedColumns.size() + clearedDiagonals.size());
    if (lines > 0) {
        SoundManager::PlaySound(SoundEvent::ItemCollected);
        NativeCalls::Vibrate(1);
    }
    // A cell on two cleared lines is collected twice.
    for (int column : clearedColumns) CollectColumn(column);
    for (const auto& [diagonal, isClockwise] : clearedDiagonals) CollectDiagonal(diagonal, isClockwise);
    if (lines > 0) co_await WaitForSeconds(0.2);

    score *= 10;
    Data::SetCollectionStreak(lines >= 1 ? Data::CollectionStreak() + 1 : 0);
    const int multiplier = std::max(1, lines) * std::max(1, Data::CollectionStreak());
    score *= multiplier;
    Data::AddScore(score);

    // The event is built only when a trace is written (building it is most of a placement's heap calls).
    if (Trace::Enabled()) {
        nlohmann::json cells = nlohmann::json::array();
        for (const SpotView* cell : destSpots)
            cells.push_back({static_cast<int>(cell->position.x), static_cast<int>(cell->position.y)});
        nlohmann::json cleared = nlohmann::json::array();
        for (int column : clearedColumns) cleared.push_back({{"kind", "column"}, {"index", column}});
        for (const auto& [diagonal, isClockwise] : clearedDiagonals)
            cleared.push_back(
                {{"kind", isClockwise ? "clockwise" : "counterClockwise"}, {"index", diagonal}});
        Trace::Emit("placement", {{"cells", cells},
                                  {"piece", pieceId},
                                  {"lines", std::move(cleared)},
                                  {"linesCleared", lines},
                                  {"points", score},
                                  {"multiplier", multiplier},
                                  {"streak", Data::CollectionStreak()}});
    }

    if (!destSpots.empty()) {
        const Vec3 centre = accumPosition / static_cast<float>(destSpots.size());
        if (multiplier > 1) SpawnMultiplier(centre + Vec3(0, 1, 0), multiplier);
        SpawnScore(centre, score);
    }
    if (ItemGroupView* placed = piece.Get()) {
        placed->gameObject().SetActive(false);
        if (itemViewManager) itemViewManager->OnItemPlaced(placed);
        // Nothing refers to a placed piece any more: freed at the end of the frame, so a long match
        // does not pile up hidden pieces.
        engine().Destroy(&placed->gameObject());
    }
    GiveBack(std::move(placement));
    std::erase(runningPlacements_, sequence);
}

GameObject* Board::LabelParent() {
    return labelLayer ? &labelLayer->gameObject() : &gameObject();
}

void Board::SpawnScore(Vec3 position, int score) {
    if (!scorePrefab) return;
    GameObject* label = engine().Instantiate(scorePrefab, LabelParent());
    if (!label) return;
    label->transform.SetPosition(position);
    label->transform.localRotation = Quat::Identity();
    if (initScoreLabel) initScoreLabel(label, score);
}

void Board::SpawnMultiplier(Vec3 position, int multiplier) {
    if (!multiplierPrefab) return;
    GameObject* label = engine().Instantiate(multiplierPrefab, LabelParent());
    if (!label) return;
    label->transform.SetPosition(position);
    label->transform.localRotation = Quat::Identity();
    if (initMultiplierLabel) initMultiplierLabel(label, multiplier);
}

// --- end of moves ----------------------------------------------------------------------------------

bool Board::CheckGameOver() const {
    if (Data::TrashesLeft() > 0 || Data::ShufflesLeft() > 0) return false;
    if (!itemViewManager) return true;
    for (const ItemGroupView* piece : itemViewManager->items)
        if (piece->InTray())
            for (const SpotView* spot : spots)
                if (spot && !spot->isBusy && CanDropItemGroup(piece, spot)) return false;
    return true;
}

void Board::CheckAndHandleGameOver() {
    // A trashed or shuffled-away piece never reports its drop, so its preview would stay on the board.
    HideHighlights();
    ClearPreview();
    StartCoroutine(CheckAndHandleGameOverProcessing(), "CheckAndHandleGameOverProcessing");
}

bool Board::Settled() const {
    return runningPlacements_.empty() && (!itemViewManager || itemViewManager->IsFull());
}

bool Board::PlacementRunningSince(int started) const {
    return !runningPlacements_.empty() && runningPlacements_.back() > started;
}

Routine Board::CheckAndHandleGameOverProcessing() {
    const int started = placementsStarted_;  // the drop's own placement, if any, is counted already
    co_await WaitForSeconds(1.0);
    // Only the settled board counts. A placement that began after this check was dropped later, and its
    // drop started a check of its own, due after it: that one judges. The drop's own placement (its
    // frame-stepped flight outlasts the second at a low frame rate) and a tray still filling are waited
    // for.
    while (!Settled()) {
        if (PlacementRunningSince(started)) co_return;
        co_await NextFrame();
    }
    if (!CheckGameOver()) co_return;
    Trace::Emit("gameover", {{"reason", "No Moves Left"}});
    if (Announcer* banner = engine().FindObjectOfType<Announcer>()) banner->ShowWarning("No Moves Left", 10);
    if (OverlayPanelView* overlay = OverlayPanelView::Instance()) overlay->SetState(true);
    co_await WaitForSeconds(1.0);
    for (SpotView* spot : spots)
        if (spot && !spot->isDisabled) spot->OnGameOverAnimation(0.2f);
    co_await WaitForSeconds(1.0);
    engine().LoadScene(static_cast<int>(Scenes::GameOver));
}

}  // namespace tess
