#pragma once

// Builds the match board by hand, the way the GamePlay scene does: the 61-cell hexagon on a 9 x 9 grid,
// the tray with its three anchors, and small piece templates. No gtest here: the benchmark uses it too.

#include <string>
#include <utility>
#include <vector>

#include "board/Board.h"
#include "board/HexagonGrid.h"
#include "board/ItemGroupConfig.h"
#include "board/ItemGroupView.h"
#include "board/ItemView.h"
#include "board/ItemViewManager.h"
#include "board/SpotView.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "scenes/PieceTemplate.h"

namespace tess::boardkit {

constexpr int Columns = 9;
constexpr int Rows = 9;
// Playable rows of each column: a hexagon with five cells on each side.
constexpr int FirstRow[Columns] = {2, 1, 1, 0, 0, 0, 1, 1, 2};
constexpr int LastRow[Columns] = {6, 6, 7, 7, 8, 7, 7, 6, 6};

inline bool IsPlayable(int c, int r) {
    return c >= 0 && c < Columns && r >= FirstRow[c] && r <= LastRow[c];
}

inline GameObject* RectObject(Engine& engine, const std::string& name, GameObject* parent, Vec2 anchor,
                              Vec2 size, Vec2 position, Vec2 pivot = {0.5f, 0.5f}) {
    GameObject* go = engine.CreateObject(name, parent);
    go->AddComponent<RectTransform>()->Place(anchor, size, position, pivot);
    return go;
}

inline Image* AddImage(GameObject* go, Color color, bool raycast = false) {
    auto* image = go->AddComponent<Image>();
    image->color = color;
    image->raycastTarget = raycast;
    return image;
}

// A piece template of explicit tiles: each with its local position (reference pixels) and grid offsets.
struct KitTile {
    Vec2 local;
    Vec2 offset1;
    Vec2 offset2;
};

// A tile on the hexagonal lattice, with the piece template's own geometry.
inline KitTile Lattice(int dc, int h) {
    const PieceTemplate::Tile t{dc, h};
    return {PieceTemplate::LocalPosition(t), PieceTemplate::GridOffset(t, 0),
            PieceTemplate::GridOffset(t, 1)};
}

struct KitPiece {
    std::vector<KitTile> tiles;
    // Empty: one shape made of every tile in order.
    std::vector<ItemGroupConfig> configs;
    std::vector<Color> palette = PieceTemplate::Palette();
};

inline Template PieceOf(KitPiece spec) {
    return [spec = std::move(spec)](Engine& engine, GameObject* parent) {
        Engine::BuildScope scope(engine);
        GameObject* root = engine.CreateObject("Piece", parent);
        root->AddComponent<RectTransform>()->sizeDelta = {300, 300};
        auto* group = root->AddComponent<ItemGroupView>();
        const float size = PieceTemplate::TileSize;
        for (size_t i = 0; i < spec.tiles.size(); ++i) {
            GameObject* tile = RectObject(engine, "Tile" + std::to_string(i), root, {0.5f, 0.5f},
                                          {2 * size, 1.75f * size}, spec.tiles[i].local);
            AddImage(tile, Color::White(), true);
            auto* view = tile->AddComponent<ItemView>();
            view->colors = spec.palette;
            view->offset1 = spec.tiles[i].offset1;
            view->offset2 = spec.tiles[i].offset2;
            group->items.push_back(view);
        }
        group->configs = spec.configs;
        if (group->configs.empty()) {
            ItemGroupConfig all;
            for (size_t i = 0; i < spec.tiles.size(); ++i) all.indexes.push_back(static_cast<int>(i));
            group->configs.push_back(all);
        }
        return root;
    };
}

inline Template PieceOf(std::vector<KitTile> tiles) {
    return PieceOf(KitPiece{std::move(tiles), {}});
}

struct BoardScene {
    Canvas* canvas = nullptr;
    Board* board = nullptr;
    HexagonGrid* grid = nullptr;
    ItemViewManager* tray = nullptr;
    GameObject* container = nullptr;

    SpotView* Spot(int c, int r) const { return board->spots[static_cast<size_t>(r * Columns + c)]; }
    Vec3 CellWorld(int c, int r) const { return Spot(c, r)->transform().Position(); }
};

struct BoardOptions {
    Template piece;  // the tray's template; no tray when empty
    Template scoreLabel;
    Template multiplierLabel;
};

// The board in the band of the match screen (reference y 620 ... 1580), cell size 56, and the tray below it
// with anchors at x = 200, 540, 880.
inline BoardScene BuildBoard(Engine& engine, const BoardOptions& options = {}) {
    BoardScene scene;
    Engine::BuildScope scope(engine);
    scene.canvas = Canvas::Create(engine, "Canvas");
    GameObject* root = &scene.canvas->gameObject();

    GameObject* boardObject = RectObject(engine, "Board", root, {0, 0}, {1000, 960}, {540, 1100});
    scene.grid = boardObject->AddComponent<HexagonGrid>();
    scene.grid->size = PieceTemplate::TileSize;
    scene.grid->columns = Columns;
    scene.grid->rows = Rows;
    scene.board = boardObject->AddComponent<Board>();
    scene.board->scorePrefab = options.scoreLabel;
    scene.board->multiplierPrefab = options.multiplierLabel;
    const float size = PieceTemplate::TileSize;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            GameObject* cell = RectObject(engine, "Spot " + std::to_string(c) + "," + std::to_string(r),
                                          boardObject, {0, 1}, {2 * size, 1.75f * size}, {0, 0});
            AddImage(cell, Color::Hex(0x3a4470));
            auto* spot = cell->AddComponent<SpotView>();
            spot->isDisabled = !IsPlayable(c, r);
            GameObject* item = engine.CreateObject("Item", cell);
            item->AddComponent<RectTransform>()->FillParent();
            spot->item = AddImage(item, Color::Clear());
            GameObject* mark = RectObject(engine, "Mark", item, {0.5f, 0.5f}, {40, 40}, {0, 0});
            spot->mark = AddImage(mark, Color::Clear());
            GameObject* highlight = engine.CreateObject("Highlight", cell);
            highlight->AddComponent<RectTransform>()->FillParent();
            spot->highlight = AddImage(highlight, Color::White());
            scene.grid->items.push_back(cell->GetComponent<RectTransform>());
            scene.board->spots.push_back(spot);
        }

    if (options.piece) {
        scene.container = RectObject(engine, "Tray", root, {0, 0}, {1080, 440}, {0, 0}, {0, 0});
        scene.tray = scene.container->AddComponent<ItemViewManager>();
        scene.tray->itemGroupPrefab = options.piece;
        scene.tray->container = &scene.container->transform;
        const float xs[3] = {200, 540, 880};
        for (int i = 0; i < 3; ++i) {
            GameObject* anchor = RectObject(engine, "Anchor" + std::to_string(i), scene.container, {0, 0},
                                            {10, 10}, {xs[i], 280});
            scene.tray->anchors.push_back(&anchor->transform);
        }
        GameObject* spawn = RectObject(engine, "Spawn", scene.container, {0, 0}, {10, 10}, {540, -300});
        scene.tray->spawnPosition = &spawn->transform;
    }
    return scene;
}

// Marks a cell as holding a tile without any animation.
inline void Fill(SpotView* spot, Color color = Color::Hex(0xE69F00)) {
    spot->isBusy = true;
    spot->item->color = color;
}

}  // namespace tess::boardkit
