#pragma once

// The match board and tray as the GamePlay scene builds them, with small piece templates for the tests.
// No gtest here: the benchmark uses it too.

#include <memory>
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
#include "scenes/GamePlayScene.h"
#include "scenes/PieceTemplate.h"

namespace tess::boardkit {

constexpr int Columns = GamePlayScene::Columns;
constexpr int Rows = GamePlayScene::Rows;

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

// Pieces view their template's shapes and palette: each kit piece keeps its spec alive with it, so a
// piece outlives the template function it was made from.
struct KitSpecHolder : Component {
    std::shared_ptr<const KitPiece> spec;
};

inline Template PieceOf(KitPiece spec) {
    if (spec.configs.empty()) {
        ItemGroupConfig all;
        for (size_t i = 0; i < spec.tiles.size(); ++i) all.indexes.push_back(static_cast<int>(i));
        spec.configs.push_back(all);
    }
    auto shared = std::make_shared<const KitPiece>(std::move(spec));
    return [shared](Engine& engine, GameObject* parent) {
        const KitPiece& spec = *shared;
        Engine::BuildScope scope(engine);
        GameObject* root = engine.CreateObject("Piece", parent);
        root->AddComponent<RectTransform>()->sizeDelta = {300, 300};
        auto* group = root->AddComponent<ItemGroupView>();
        root->AddComponent<KitSpecHolder>()->spec = shared;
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

// The match screen's own board and tray (GamePlayScene's builders) on a canvas: the board in the band at
// reference y 620 ... 1580, cell size 56, and the tray below it with anchors at x = 200, 540, 880. The
// tray takes `piece` as its template (no tray when empty); the labels are the given templates or none.
inline BoardScene BuildBoard(Engine& engine, const BoardOptions& options = {}) {
    BoardScene scene;
    Engine::BuildScope scope(engine);
    scene.canvas = Canvas::Create(engine, "Canvas");
    GameObject* root = &scene.canvas->gameObject();
    scene.board = GamePlayScene::BuildBoard(root);
    scene.grid = scene.board->gameObject().GetComponent<HexagonGrid>();
    scene.board->scorePrefab = options.scoreLabel;
    scene.board->multiplierPrefab = options.multiplierLabel;
    if (options.piece) {
        scene.tray = GamePlayScene::BuildTray(root);
        scene.tray->itemGroupPrefab = options.piece;
        scene.container = &scene.tray->gameObject();
    }
    return scene;
}

// Marks a cell as holding a tile without any animation.
inline void Fill(SpotView* spot, Color color = Color::Hex(0xE69F00)) {
    spot->isBusy = true;
    spot->item->color = color;
}

}  // namespace tess::boardkit
