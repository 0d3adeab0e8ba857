#pragma once

#include <cstdint>

namespace tess {

// Every image the game draws itself. Sizes (width x height in texture pixels) are listed with each group;
// the board and tile art is made at twice its display size at the 1080 x 1920 reference so it stays crisp
// when scaled, the UI shapes at their display size so their 9-slice borders read in reference pixels.
enum class ArtId : uint8_t {
    // 256 x 224, flat-topped hexagon with corners 2 px from the left and right edges: a cell of size 56
    // (centre to corner) is drawn at 112 x 98.
    HexCell,       // empty board cell: slate with a lighter rim, full colour
    HexTile,       // near-white bevelled tile, tinted by the piece colour
    HexHighlight,  // soft white hexagon with a brighter rim, tinted and drawn at display alpha 0.5-0.7
    HexGlow,       // 256 x 256 soft hexagonal glow for clear effects, padding 64 around a 128 px-wide core

    // 128 x 128 white marks, one per palette colour, drawn over a tile in a darker or lighter tone.
    TileMark0,  // dot
    TileMark1,  // ring
    TileMark2,  // bar
    TileMark3,  // triangle
    TileMark4,  // diamond
    TileMark5,  // plus
    TileMark6,  // star

    // White UI shapes for tinting.
    RoundedRect,         // 128 x 128, radius 32, 9-slice
    RoundedRectOutline,  // 128 x 128, radius 32, 6 px line, 9-slice
    Circle,              // 256 x 256 disc
    Panel,               // 192 x 192, radius 40 body with a soft drop shadow in a 28 px margin, 9-slice
                         // 72 / 80 / 72 / 72 (left, top, right, bottom)
    Pill,                // 192 x 128, fully rounded ends, 9-slice 64 / 63 / 64 / 63
    Dot,                 // 64 x 64 disc for page dots
    Sparkle,             // 128 x 128 four-point star with a soft halo

    // 128 x 128 white icons, 14 px strokes.
    IconPause,
    IconPlay,
    IconTrash,
    IconShuffle,
    IconBomb,
    IconSoundOn,
    IconSoundOff,
    IconStar,
    IconClose,
    IconNext,
    IconPrev,
    IconClock,
    IconHome,
    IconTrophy,
    IconCheck,

    // 4 x 512 vertical gradient, #26305c at the top to #141a33 at the bottom; stretch it over the screen.
    BackgroundGradient,

    // 512 x 512 promotion artwork (rounded squares on transparent corners).
    PromoPimlo1,
    PromoPimlo2,
    PromoPimlo3,
    PromoQuorvel1,
    PromoQuorvel2,
    PromoQuorvel3,
    LogoTessaroo,

    Count
};

inline constexpr int kArtCount = int(ArtId::Count);

// 9-slice border in texture pixels: the corners keep their size, the edges stretch along one axis and
// the centre along both. All zero means "stretch the whole image".
struct NineSlice {
    int left = 0, top = 0, right = 0, bottom = 0;

    constexpr bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool operator==(const NineSlice&) const = default;
};

// What the library knows about an image before generating it.
struct ArtInfo {
    const char* name;  // the ArtId's name, as scene descriptions spell it ("HexTile")
    int width;
    int height;
    NineSlice border;
    // Transparent margin around the visible body (shadow, glow) that a layout should let overhang.
    int padding;
    // Greyscale art meant to be tinted by the image colour (multiplied), as opposed to full-colour art.
    bool tintable;
};

}  // namespace tess
