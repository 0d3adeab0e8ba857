#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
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
    std::function<void(GameObject* label, int score)> initScoreLabel;
    std::function<void(GameObject* label, int multiplier)> initMultiplierLabel;

    void Awake() override;
    void OnEnable() override;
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
    bool CheckGameOver() const;
    // No placement is running and every anchor holds a waiting piece: the board the player faces.
    bool Settled() const;

private:
    int Columns() const;
    int Rows() const;
    SpotView* SpotAt(int column, int row) const;
    void ClearPreview();

    void HideHighlights();
    void HandleFailedDrop(ItemGroupView* itemGroup);
    void CollectColumn(int column);
    void CollectDiagonal(int diagonal, bool isClockwise);
    void CheckDropAndCollect(const std::vector<SpotView*>& destinationSpots);
    Routine HandleSuccessDrop(ItemGroupView* itemGroup, std::vector<SpotView*> destSpots);
    void SpawnScore(Vec3 position, int score);
    void SpawnMultiplier(Vec3 position, int multiplier);
    void CheckAndHandleGameOver();
    Routine CheckAndHandleGameOverProcessing();

    int placementsRunning_ = 0;
    std::vector<SpotView*> dragDestination_;  // the lit cells of the current drag, reused
    std::vector<char> previewFlags_;          // per cell: on a line the current drag would complete
};

}  // namespace tess
