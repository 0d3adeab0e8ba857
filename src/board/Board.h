#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Template.h"
#include "platform/core/Quat.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

namespace tess {

class HexagonGrid;
class ItemGroupView;
class ItemViewManager;
class SpotView;

// The controller of the match board. While a piece is dragged it finds the landing cell, works out the
// cells the tiles would cover, highlights them and previews the lines that would clear; on release it
// places the piece (tiles fly in, full columns and diagonals clear, points are scored) or sends it back,
// and one second after every drop, trash, shuffle or bomb it checks whether any move is left.
//
// Scene setup: on the board object together with its HexagonGrid. `spots` lists every cell slot in the
// grid's row-major order. `scorePrefab` / `multiplierPrefab` build the floating labels; the scene sets
// `initScoreLabel` / `initMultiplierLabel` to call ScoreLabel::Init / MultiplierLabel::Init on a copy
// (so the board does not depend on the label classes). The tray is looked up when the board is created.
class Board : public Behaviour {
public:
    using Diagonal = std::pair<int, bool>;  // (index, isClockwise)
    static constexpr int DiagonalsPerDirection = 9;

    std::vector<SpotView*> spots;
    ItemViewManager* itemViewManager = nullptr;
    Template scorePrefab;
    Template multiplierPrefab;
    HexagonGrid* grid = nullptr;
    // Where the floating labels are made: a layer drawn over the tray's pieces (a piece landing beside a
    // label would hide it otherwise). The board's own object when unset.
    Transform* labelLayer = nullptr;
    std::function<void(GameObject* label, int score)> initScoreLabel;
    std::function<void(GameObject* label, int multiplier)> initMultiplierLabel;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    void HandleDragItem(ItemGroupView* itemGroup);
    void HandleDropItem(ItemGroupView* itemGroup);

    // Read-only rules, public for the autoplay bot and the state report.
    SpotView* GetSpotView(const ItemGroupView* itemGroup) const;
    std::vector<SpotView*> GetDestinationSpots(const ItemGroupView* itemGroup, const SpotView* spot) const;
    bool CanDropItemGroup(const ItemGroupView* itemGroup, const SpotView* spot) const;
    std::vector<SpotView*> GetColumn(int column) const;
    std::vector<SpotView*> GetDiagonal(int diagonal, bool isClockwise) const;
    bool IsColumnCompleted(int column) const;
    bool IsDiagonalCompleted(int diagonal, bool isClockwise) const;
    std::vector<int> GetCompletedColumns() const;
    // Clockwise first, then counter-clockwise, each by index.
    std::vector<Diagonal> GetCompletedDiagonals() const;
    // The same into a buffer of the caller's (cleared first), for the paths that must not allocate.
    void FillCompletedColumns(std::vector<int>& completed) const;
    void FillCompletedDiagonals(std::vector<Diagonal>& completed) const;
    bool CheckGameOver() const;
    // No placement is running and every anchor holds a waiting piece: the board the player faces.
    bool Settled() const;

private:
    // The 27 lines as indices into `spots`, playable cells only.
    struct LineTable {
        size_t builtFor = static_cast<size_t>(-1);  // the number of slots they were built for
        std::vector<std::vector<int>> columns, clockwise, counterClockwise;
        bool laidOut = false;  // every cell carries its slot's coordinates
    };
    const LineTable& Lines() const;
    const std::vector<int>& ColumnCells(int column) const;
    const std::vector<int>& DiagonalCells(int diagonal, bool isClockwise) const;
    bool AllBusy(const std::vector<int>& line) const;
    const std::vector<Vec2>& CellPositions() const;
    void FillDestinationSpots(const ItemGroupView* itemGroup, const SpotView* spot,
                              std::vector<SpotView*>& destination) const;

    int Columns() const;
    int Rows() const;
    SpotView* SpotAt(int column, int row) const;
    void ClearPreview();

    void HideHighlights();
    void HandleFailedDrop(ItemGroupView* itemGroup);
    void CollectColumn(int column);
    void CollectDiagonal(int diagonal, bool isClockwise);
    void CheckDropAndCollect(const std::vector<SpotView*>& destinationSpots);
    // What one placement works with while it runs (its cells, the lines it completed): recycled from
    // placement to placement so that a drop and a line clear take nothing from the heap.
    struct Placement {
        std::vector<SpotView*> cells;
        std::vector<int> columns;
        std::vector<Diagonal> diagonals;
    };
    std::unique_ptr<Placement> TakePlacement();
    void GiveBack(std::unique_ptr<Placement> placement);
    Routine HandleSuccessDrop(ItemGroupView* itemGroup, std::unique_ptr<Placement> placement);
    GameObject* LabelParent();
    void SpawnScore(Vec3 position, int score);
    void SpawnMultiplier(Vec3 position, int multiplier);
    void CheckAndHandleGameOver();
    Routine CheckAndHandleGameOverProcessing();

    // Each placement is numbered when it starts; the numbers of those still running, oldest first.
    int placementsStarted_ = 0;
    std::vector<int> runningPlacements_;
    bool PlacementRunningSince(int started) const;
    std::vector<std::unique_ptr<Placement>> sparePlacements_;
    std::vector<SpotView*> dragDestination_;  // the lit cells of the current drag, reused
    std::vector<char> previewFlags_;          // per cell: on a line the current drag would complete
    mutable std::vector<SpotView*> fitScratch_;
    mutable LineTable lines_;
    mutable std::vector<Vec2> cellPositions_;  // world x, y of every slot
    // What cellPositions_ was worked out from, per slot: the cell, its transform, its local position.
    struct CachedCell {
        const SpotView* spot = nullptr;
        const Transform* transform = nullptr;
        Vec3 local;
    };
    mutable std::vector<CachedCell> cachedCells_;
    mutable Vec3 cachedFramePosition_;
    mutable Quat cachedFrameRotation_;
    mutable Vec3 cachedFrameScale_;
};

}  // namespace tess
