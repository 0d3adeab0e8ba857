#pragma once

namespace tess {
class Board;
class Engine;
class GameObject;
class ItemViewManager;

// The match.
class GamePlayScene {
public:
    static constexpr int Columns = 9;
    static constexpr int Rows = 9;

    static void Build(Engine& engine);

    // Parts of the match screen, built under `root` (a canvas) exactly as the scene builds them, so
    // tests and benchmarks work on the real board: the board object with its grid and its 81 cell slots,
    // and the tray with its three anchors and the piece template.
    static Board* BuildBoard(GameObject* root);
    static ItemViewManager* BuildTray(GameObject* root);
    // The playable cells: the 61-cell hexagon with five cells on a side.
    static bool IsPlayable(int column, int row);
};
}  // namespace tess
