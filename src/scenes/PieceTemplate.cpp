#include "scenes/PieceTemplate.h"

#include "scenes/Sprites.h"

#include "platform/ui/CanvasGroup.h"

#include <array>
#include <string>

#include "art/ArtLibrary.h"
#include "board/ItemGroupView.h"
#include "board/ItemView.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "scenes/UiFactory.h"

namespace tess {

namespace {

constexpr float Sqrt3 = 1.7320508f;  // the grid layout's own constant
constexpr int MarkCount = 7;         // one inner symbol per palette colour

bool SameTile(PieceTemplate::Tile a, PieceTemplate::Tile b) {
    return a.dc == b.dc && a.h == b.h;
}

// What every piece shares, worked out once: every lattice position any shape uses, in order of first
// use, and each shape as positions in that list.
struct Table {
    std::vector<PieceTemplate::Tile> positions;
    std::vector<ItemGroupConfig> configs;
};

int IndexOf(const std::vector<PieceTemplate::Tile>& positions, PieceTemplate::Tile tile) {
    for (size_t i = 0; i < positions.size(); ++i)
        if (SameTile(positions[i], tile)) return static_cast<int>(i);
    return -1;
}

Table MakeTable() {
    Table table;
    for (const auto& shape : PieceTemplate::Shapes())
        for (const auto& tile : shape.tiles)
            if (IndexOf(table.positions, tile) < 0) table.positions.push_back(tile);
    for (const auto& shape : PieceTemplate::Shapes()) {
        ItemGroupConfig config;
        config.weight = shape.weight;
        for (const auto& tile : shape.tiles) config.indexes.push_back(IndexOf(table.positions, tile));
        table.configs.push_back(std::move(config));
    }
    return table;
}

// Never changes after it is made; the pieces' `configs` view it.
const Table& SharedTable() {
    static const Table table = MakeTable();
    return table;
}

std::shared_ptr<Sprite> ArtSprite(ArtId id) {
    return Sprites::Get(id);
}

}  // namespace

const std::vector<Color>& PieceTemplate::Palette() {
    static const std::vector<Color> palette = {
        Color::Hex(0xE69F00),  // orange
        Color::Hex(0x56B4E9),  // sky blue
        Color::Hex(0x009E73),  // bluish green
        Color::Hex(0xF0E442),  // yellow
        Color::Hex(0x0072B2),  // blue
        Color::Hex(0xD55E00),  // vermillion
        Color::Hex(0xCC79A7),  // reddish purple
    };
    return palette;
}

// Small pieces are common so a crowded board stays playable; the big clusters are treats. Lines run in
// the board's three line directions: down (0, 2), down-right (1, 1) and up-right (1, -1).
const std::vector<PieceTemplate::Shape>& PieceTemplate::Shapes() {
    static const std::vector<Shape> shapes = {
        {"single", {{0, 0}}, 4},
        {"pair down", {{0, 0}, {0, 2}}, 3},
        {"pair down-right", {{0, 0}, {1, 1}}, 3},
        {"pair up-right", {{0, 0}, {1, -1}}, 3},
        {"line3 down", {{0, -2}, {0, 0}, {0, 2}}, 3},
        {"line3 down-right", {{-1, -1}, {0, 0}, {1, 1}}, 3},
        {"line3 up-right", {{-1, 1}, {0, 0}, {1, -1}}, 3},
        {"line4 down", {{0, -2}, {0, 0}, {0, 2}, {0, 4}}, 2},
        {"line4 down-right", {{-1, -1}, {0, 0}, {1, 1}, {2, 2}}, 2},
        {"line4 up-right", {{-1, 1}, {0, 0}, {1, -1}, {2, -2}}, 2},
        {"triangle right", {{0, 0}, {0, 2}, {1, 1}}, 3},
        {"triangle left", {{0, 0}, {0, 2}, {-1, 1}}, 3},
        {"bend up", {{-1, -1}, {0, 0}, {1, -1}}, 1},
        {"bend down", {{-1, 1}, {0, 0}, {1, 1}}, 1},
        {"bend down-right", {{0, -2}, {0, 0}, {1, 1}}, 1},
        {"bend down-left", {{0, -2}, {0, 0}, {-1, 1}}, 1},
        {"bend up-right", {{0, 2}, {0, 0}, {1, -1}}, 1},
        {"bend up-left", {{0, 2}, {0, 0}, {-1, -1}}, 1},
        {"rhombus wide", {{0, 0}, {0, 2}, {-1, 1}, {1, 1}}, 1},
        {"rhombus rising", {{0, 0}, {0, 2}, {1, 1}, {1, -1}}, 1},
        {"rhombus falling", {{0, 0}, {0, -2}, {1, -1}, {1, 1}}, 1},
        {"hook right", {{0, -2}, {0, 0}, {0, 2}, {1, 3}}, 1},
        {"hook left", {{0, -2}, {0, 0}, {0, 2}, {-1, 3}}, 1},
        {"big triangle", {{0, 0}, {0, 2}, {1, 1}, {-1, -1}, {-1, 1}, {-1, 3}}, 1},
        {"flower", {{0, 0}, {0, -2}, {1, -1}, {1, 1}, {0, 2}, {-1, 1}, {-1, -1}}, 1},
    };
    return shapes;
}

Vec2 PieceTemplate::GridOffset(Tile tile, int parity) {
    // Row change so that the target's centre, with its column's half-row shift, is h half rows below.
    const int shiftFrom = parity & 1;
    const int shiftTo = (parity + tile.dc) & 1;
    const int rows = (shiftFrom + tile.h - shiftTo) / 2;
    return {static_cast<float>(tile.dc), static_cast<float>(rows)};
}

Vec2 PieceTemplate::LocalPosition(Tile tile, float size) {
    return {size * 1.5f * static_cast<float>(tile.dc), -static_cast<float>(tile.h) * 0.5f * (size * Sqrt3)};
}

void PieceTemplate::Prepare() {
    SharedTable();
}

GameObject* PieceTemplate::Build(Engine& engine, GameObject* parent) {
    Engine::BuildScope scope(engine);
    GameObject* root = engine.CreateObject("Piece", parent);
    auto* rect = root->AddComponent<RectTransform>();
    rect->sizeDelta = {6 * TileSize, 6 * TileSize};
    root->AddComponent<CanvasGroup>();  // lets the pointer through while the piece is carried
    auto* group = root->AddComponent<ItemGroupView>();

    const std::shared_ptr<Sprite> tileSprite = ArtSprite(ArtId::HexTile);
    // Looked up per piece: the art library makes its sprites again when its art was cleared.
    std::array<std::shared_ptr<Sprite>, ItemView::MaxMarks> marks;
    static_assert(MarkCount <= ItemView::MaxMarks);
    for (int i = 0; i < MarkCount; ++i)
        marks[static_cast<size_t>(i)] = ArtSprite(static_cast<ArtId>(static_cast<int>(ArtId::TileMark0) + i));

    const Table& table = SharedTable();
    group->configs = table.configs;
    group->items.reserve(table.positions.size());
    for (size_t i = 0; i < table.positions.size(); ++i) {
        const Tile tile = table.positions[i];
        GameObject* tileObject =
            ui::Rect(root, "Tile" + std::to_string(i), {0.5f, 0.5f}, {2 * TileSize, 1.75f * TileSize},
                     LocalPosition(tile), {0.5f, 0.5f});
        Image* image = ui::AddImage(tileObject, tileSprite);
        image->raycastTarget = true;  // the whole piece catches the pointer
        auto* view = tileObject->AddComponent<ItemView>();
        view->colors = Palette();
        view->offset1 = GridOffset(tile, 0);
        view->offset2 = GridOffset(tile, 1);
        view->markSprites = marks;
        GameObject* markObject = ui::Rect(tileObject, "Mark", {0.5f, 0.5f},
                                          {0.8f * TileSize, 0.8f * TileSize}, {0, 0}, {0.5f, 0.5f});
        Image* mark = ui::AddImage(markObject, nullptr);
        mark->raycastTarget = false;
        view->mark = mark;
        group->items.push_back(view);
    }
    return root;
}

}  // namespace tess
