/*
 * Draws the art library as a grid of labelled thumbnails with a mock-up of the game's screens
 * below it. Build makes both and BuildPreview the mock-up alone, each painting on a SheetCanvas
 * and returning its pixels. The helpers take an origin and place their parts at fixed offsets from
 * it, so a block can be moved by changing one call in Preview. Drawing is strictly back to front:
 * whatever is drawn later covers what is already there.
 */
#include "ContactSheet.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "SheetCanvas.h"
#include "art/ArtLibrary.h"

namespace tess::artgen {
namespace {

constexpr int kColumns = 8;
constexpr int kCell = 232;
// Height of the text strip under each square cell, which makes a whole card 232 x 272.
constexpr int kLabel = 40;
constexpr int kGap = 12;
constexpr int kPreviewHeight = 560;

// The size matches the modulo in Board, and the controls pick their colours by index, so
// reordering the entries recolours both.
const std::array<Rgba, 7> kPalette = {Rgba::Hex(0xe69f00), Rgba::Hex(0x56b4e9), Rgba::Hex(0x009e73),
                                      Rgba::Hex(0xf0e442), Rgba::Hex(0x0072b2), Rgba::Hex(0xd55e00),
                                      Rgba::Hex(0xcc79a7)};

// The returned pointer keeps the texture alive until the end of the calling statement, so it can
// be dereferenced directly in a Draw call.
std::shared_ptr<Texture> Art(ArtId id) {
    return ArtLibrary::Get(id);
}

// Marks read best in a darker tone on light colours and a lighter one on dark colours.
Rgba MarkTone(Rgba c) {
    // Weighted brightness, with green counting most. The yellow 0xf0e442 comes to about 0.84 and
    // is darkened; the blue 0x0072b2 comes to about 0.34 and is mixed 55% towards white.
    const float luma = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return luma > 0.45f ? c.Scaled(0.55f) : Rgba::Mix(c, Rgba::Grey(1), 0.55f);
}

void Thumbnail(SheetCanvas& canvas, ArtId id, float x, float y) {
    const ArtInfo& info = ArtLibrary::Info(id);
    const auto tex = Art(id);
    canvas.FillBox({x, y, float(kCell), float(kCell + kLabel)}, Rgba::Hex(0x1f274c));
    // Leaves a margin of 12 on each side, so the art gets a square of 208.
    const float box = float(kCell - 24);
    float w = float(info.width), h = float(info.height);
    // The gradient ignores its own proportions and is shown as a 104 x 208 strip.
    if (id == ArtId::BackgroundGradient) {
        w = box * 0.5f;
        h = box;
    } else {
        // The tighter side decides, so the image fits whole and keeps its shape. An image of 416 x
        // 208 gets min(0.5, 1) = 0.5 and becomes 208 x 104; smaller ones are enlarged.
        const float s = std::min(box / w, box / h);
        w *= s;
        h *= s;
    }
    canvas.Draw(*tex, {x + (float(kCell) - w) * 0.5f, y + 12 + (box - h) * 0.5f, w, h});
    // The name starts just above the bottom edge of the square cell, and the size line follows 20
    // pixels lower, inside the label strip.
    canvas.DrawImage(PngFile::Label(std::string(info.name), 15), x + 8, y + float(kCell) - 2);
    char size[48];
    std::snprintf(size, sizeof size, "%dx%d%s", info.width, info.height,
                  info.border.IsEmpty() ? "" : " 9-slice");
    canvas.DrawImage(PngFile::Label(size, 12), x + 8, y + float(kCell) + 18, Rgba::Grey(0.6f));
}

void Board(SheetCanvas& canvas, float ox, float oy) {
    // Cells of size 56 as on the 1080 x 1920 screen: 112 x 98 images, columns 84 apart, odd columns half
    // a cell lower.
    const float w = 112, h = 98, dx = 84, dy = 97;
    int n = 0;
    for (int col = 0; col < 5; ++col) {
        for (int row = 0; row < 4; ++row) {
            // Every second column is shifted down by 48.5, half the row distance, so that the
            // hexagons interlock.
            const float x = ox + float(col) * dx, y = oy + float(row) * dy + (col % 2 ? dy * 0.5f : 0);
            canvas.Draw(*Art(ArtId::HexCell), {x, y, w, h});
            // Counts down each column from 0 to 19, before either `continue`, so empty and
            // highlighted cells use up a number too.
            const int k = n++;
            if (k % 3 == 1 || k == 0) continue;  // leave some cells empty
            if (k == 6 || k == 9) {
                canvas.Draw(*Art(ArtId::HexHighlight), {x, y, w, h}, kPalette[0].WithAlpha(0.6f));
                continue;
            }
            // Two successive numbers share a colour: 2 and 3 give 1, 14 and 15 wrap round to 0.
            const int colour = (k / 2) % 7;
            const Rgba tint = kPalette[size_t(colour)];
            canvas.Draw(*Art(ArtId::HexTile), {x, y, w, h}, tint);
            const float m = 46;
            // The mark is found by adding the colour index to the first one, so the mark
            // enumerators must stay consecutive and in palette order.
            canvas.Draw(*Art(ArtId(int(ArtId::TileMark0) + colour)),
                        {x + (w - m) * 0.5f, y + (h - m) * 0.5f, m, m}, MarkTone(tint));
            if (k == 17) {
                // Larger than the tile by 28 on the left and right, so it spills over neighbours
                // already drawn; cells 18 and 19 come later and lie on top of it.
                canvas.Draw(*Art(ArtId::HexGlow), {x - 28, y - 36, 168, 168}, Rgba::Hex(0xfff3b0, 0.8f));
            }
        }
    }
}

// Pills shorter than the texture are drawn as a scaled object so their ends stay round.
float PillScale(Box b) {
    // Capped at 1 so that tall pills are not magnified. A box 100 high with a texture 200 high
    // would give 0.5.
    return std::min(1.0f, b.h / float(ArtLibrary::Info(ArtId::Pill).height));
}

void IconButton(SheetCanvas& canvas, ArtId icon, float x, float y, float size, Rgba fill) {
    canvas.Draw(*Art(ArtId::Circle), {x, y, size, size}, fill);
    // The icon takes 56% of the circle and is centred: at size 104 it is about 58 wide with an
    // inset of about 23.
    const float s = size * 0.56f;
    canvas.Draw(*Art(icon), {x + (size - s) * 0.5f, y + (size - s) * 0.5f, s, s});
}

void Controls(SheetCanvas& canvas, float ox, float oy) {
    const Rgba control = Rgba::Hex(0x34407a);
    // The columns are 124 apart for buttons of 104 and 108 apart for those of 88, which leaves a
    // gap of 20 in both rows.
    IconButton(canvas, ArtId::IconTrash, ox, oy, 104, control);
    IconButton(canvas, ArtId::IconBomb, ox + 124, oy, 104, control);
    IconButton(canvas, ArtId::IconShuffle, ox + 248, oy, 104, control);
    IconButton(canvas, ArtId::IconPause, ox + 372, oy, 104, control);
    IconButton(canvas, ArtId::IconSoundOn, ox, oy + 124, 88, control);
    IconButton(canvas, ArtId::IconSoundOff, ox + 108, oy + 124, 88, control);
    IconButton(canvas, ArtId::IconStar, ox + 216, oy + 124, 88, control);
    IconButton(canvas, ArtId::IconTrophy, ox + 324, oy + 124, 88, control);

    // The play button: a pill stretched along its length.
    const Box play{ox, oy + 240, 420, 128};
    canvas.DrawNineSlice(*Art(ArtId::Pill), ArtLibrary::Border(ArtId::Pill), play, kPalette[0]);
    canvas.Draw(*Art(ArtId::IconPlay), {play.x + 40, play.y + 24, 80, 80});
    canvas.DrawImage(PngFile::Label("PLAY", 56), play.x + 150, play.y + 30);

    const Box timer{ox, oy + 392, 260, 84};
    canvas.DrawNineSlice(*Art(ArtId::RoundedRect), ArtLibrary::Border(ArtId::RoundedRect), timer,
                         Rgba::Hex(0x1b2247));
    // Uses the same box as the fill and comes after it, so the outline lies on the fill's edge.
    canvas.DrawNineSlice(*Art(ArtId::RoundedRectOutline), ArtLibrary::Border(ArtId::RoundedRectOutline),
                         timer, kPalette[1]);
    canvas.Draw(*Art(ArtId::IconClock), {timer.x + 16, timer.y + 14, 56, 56}, kPalette[1]);
    canvas.DrawImage(PngFile::Label("1:30", 44), timer.x + 92, timer.y + 14);
}

void PausePanel(SheetCanvas& canvas, float ox, float oy) {
    const int pad = ArtLibrary::Info(ArtId::Panel).padding;
    const Box body{ox, oy, 460, 420};
    // The texture has padding around the visible panel, so the target grows by it on every side
    // and the body stays 460 x 420. With a padding of 20 it would be 500 x 460. The contents are
    // placed from the body, not from this larger box.
    canvas.DrawNineSlice(
        *Art(ArtId::Panel), ArtLibrary::Border(ArtId::Panel),
        {body.x - float(pad), body.y - float(pad), body.w + 2.0f * float(pad), body.h + 2.0f * float(pad)},
        Rgba::Hex(0xf4f6ff));
    canvas.DrawImage(PngFile::Label("PAUSED", 48), body.x + 40, body.y + 36, Rgba::Hex(0x26305c));
    IconButton(canvas, ArtId::IconClose, body.x + body.w - 96, body.y + 28, 72, Rgba::Hex(0xd55e00));
    const Box resume{body.x + 40, body.y + 130, 380, 100};
    canvas.DrawNineSlice(*Art(ArtId::Pill), ArtLibrary::Border(ArtId::Pill), resume, kPalette[2],
                         PillScale(resume));
    canvas.Draw(*Art(ArtId::IconPlay), {resume.x + 30, resume.y + 20, 60, 60});
    canvas.DrawImage(PngFile::Label("CONTINUE", 40), resume.x + 110, resume.y + 24);
    const Box home{body.x + 40, body.y + 250, 380, 100};
    canvas.DrawNineSlice(*Art(ArtId::Pill), ArtLibrary::Border(ArtId::Pill), home, kPalette[4],
                         PillScale(home));
    canvas.Draw(*Art(ArtId::IconHome), {home.x + 30, home.y + 20, 60, 60});
    canvas.DrawImage(PngFile::Label("END GAME", 40), home.x + 110, home.y + 24);
    // Tutorial page dots and their arrows, as they sit under a slide.
    for (int i = 0; i < 4; ++i) {
        // The second dot is fully opaque to stand for the current page; the others are faded to
        // 0.4.
        canvas.Draw(*Art(ArtId::Dot), {body.x + 170 + float(i) * 34, body.y + body.h + 50, 24, 24},
                    Rgba::Grey(1, i == 1 ? 1.0f : 0.4f));
    }
    canvas.Draw(*Art(ArtId::IconPrev), {body.x + 100, body.y + body.h + 38, 48, 48});
    canvas.Draw(*Art(ArtId::IconNext), {body.x + 320, body.y + body.h + 38, 48, 48});
    canvas.Draw(*Art(ArtId::IconCheck), {body.x + 400, body.y + body.h + 38, 48, 48}, kPalette[2]);
}

void ScoreLabel(SheetCanvas& canvas, float ox, float oy) {
    canvas.Draw(*Art(ArtId::Sparkle), {ox, oy, 72, 72}, Rgba::Hex(0xfff3b0));
    canvas.DrawImage(PngFile::Label("+1,250", 52), ox + 76, oy + 6);
    canvas.Draw(*Art(ArtId::Sparkle), {ox + 290, oy - 6, 40, 40}, Rgba::Hex(0xfff3b0));
}

void Preview(SheetCanvas& canvas, Box preview) {
    // The backdrop goes first, as it fills the whole strip. The offsets below keep the blocks
    // apart: the board ends at 478, the controls run from 520 to 996 and the panel body from 1080
    // to 1540.
    canvas.Draw(*Art(ArtId::BackgroundGradient), preview);
    Board(canvas, preview.x + 30, preview.y + 40);
    Controls(canvas, preview.x + 520, preview.y + 40);
    PausePanel(canvas, preview.x + 1080, preview.y + 40);
    ScoreLabel(canvas, preview.x + 1590, preview.y + 60);
}

// One gap before the first column and one after each: 12 + 8 x 244 = 1964.
constexpr int kWidth = kGap + kColumns * (kCell + kGap);

}  // namespace

Image ContactSheet::BuildPreview() {
    // Without the outer margins, so the strip is 1940 wide, the same as in the full sheet.
    SheetCanvas canvas(kWidth - 2 * kGap, kPreviewHeight, Rgba::Hex(0x10152b));
    Preview(canvas, {0, 0, float(kWidth - 2 * kGap), float(kPreviewHeight)});
    return canvas.ToImage();
}

Image ContactSheet::Build() {
    // Rounds up so that a part-filled last row gets its space: 17 images would need (17 + 7) / 8 =
    // 3 rows.
    const int rows = (kArtCount + kColumns - 1) / kColumns;
    const int width = kWidth;
    const int gridHeight = kGap + rows * (kCell + kLabel + kGap);
    const int height = gridHeight + kPreviewHeight + kGap;
    SheetCanvas canvas(width, height, Rgba::Hex(0x10152b));
    // Each index is cast straight to an ArtId, so the ids must run from 0 without holes.
    for (int i = 0; i < kArtCount; ++i) {
        const float x = float(kGap + (i % kColumns) * (kCell + kGap));
        const float y = float(kGap + (i / kColumns) * (kCell + kLabel + kGap));
        Thumbnail(canvas, ArtId(i), x, y);
    }
    // The grid height already ends with a gap, so the strip can start right there.
    Preview(canvas, {float(kGap), float(gridHeight), float(width - 2 * kGap), float(kPreviewHeight)});
    return canvas.ToImage();
}

}  // namespace tess::artgen
