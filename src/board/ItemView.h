#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Color.h"
#include "platform/core/Vec2.h"

namespace tess {

class Image;
class Sprite;

// One tile of a piece: its colour (taken from the palette when the tile is shown) and its grid offsets
// from the cell the piece lands on. Two offsets, because the row of a neighbour depends on the parity of
// the column one starts from.
//
// Template setup: on a tile object that carries an Image; `colors`, `offset1`, `offset2` set by the piece
// template. Optional `mark` (a child Image) with `markSprites` (one per palette entry) gives every colour
// its own inner symbol, so colour is never the only cue.
//
// `colors` views the template's palette, which must outlive the tile (the shipped palette is static):
// every tile of every piece shares it instead of holding a copy.
class ItemView : public Behaviour {
public:
    Color color;
    std::span<const Color> colors;
    std::vector<std::shared_ptr<Sprite>> coloredSprite;  // kept for the template; not read
    Vec2 offset1;                                        // landing column even
    Vec2 offset2;                                        // landing column odd
    int colorIndex = 0;

    Image* mark = nullptr;
    // One per palette entry; an empty entry leaves the mark's sprite as it is.
    static constexpr size_t MaxMarks = 8;
    std::array<std::shared_ptr<Sprite>, MaxMarks> markSprites;

    void Awake() override;
    void OnEnable() override;

    Image* image() const { return image_; }
    // The mark's tone on a tile of the given colour: darker on light colours, lighter on dark ones.
    static Color MarkColor(Color tile);

private:
    Image* image_ = nullptr;
};

}  // namespace tess
