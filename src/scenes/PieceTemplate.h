#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vec2.h"

namespace tess {

class Engine;
class GameObject;

// The piece template (a tess::Template): an ItemGroupView whose child tiles are ItemViews laid out as
// flat-topped hexagons in the board's own geometry, so a piece at scale 1 covers cells exactly when the
// board's HexagonGrid::size is TileSize. The piece's origin is the centre of its reference tile.
//
// Tiles are described on the hexagonal lattice by a column step and a number of half rows downwards
// (both even or both odd): a tile (dc, h) sits 1.5 * size * dc to the right and sqrt(3) / 2 * size * h
// below the origin.
class PieceTemplate {
public:
    static constexpr float TileSize = 56.0f;  // centre to corner, reference pixels

    struct Tile {
        int dc = 0;  // columns to the right
        int h = 0;   // half rows down
    };
    struct Shape {
        const char* name;
        std::vector<Tile> tiles;  // the first is matched to the first destination cell, and so on
        int weight;
    };

    static GameObject* Build(Engine& engine, GameObject* parent);
    // Makes the table every piece shares (tile positions, shape configs) now, with the scene, so the
    // tray's first fill does not make it inside a frame of play.
    static void Prepare();

    // The seven tile colours (Okabe-Ito, safe for colour-blind players).
    static const std::vector<Color>& Palette();
    // Every shape a piece can take, with its weight.
    static const std::vector<Shape>& Shapes();
    // Grid offset (columns, rows) of a tile from the landing cell, for a landing column of the given
    // parity (0 even, 1 odd): odd columns sit half a row lower.
    static Vec2 GridOffset(Tile tile, int parity);
    // The tile's centre relative to the piece origin, reference pixels with y up.
    static Vec2 LocalPosition(Tile tile, float size = TileSize);
};

}  // namespace tess
