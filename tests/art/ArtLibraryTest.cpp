/*
 * Checks the generated images against fixed facts: size, alpha outline, colours, stretch borders,
 * names and how much the shapes differ from one another. Tests get a texture from ArtLibrary and
 * read it either texel by texel through At or as raw RGBA bytes. The library is shared state, so
 * an image drawn for one test is reused by later ones until Clear drops it. Tests that depend on
 * fresh textures call Clear themselves, and a redraw gives the same bytes, so the tests can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>

#include "art/ArtLibrary.h"

namespace tess {
namespace {

// Channels in the byte order of Pixels(), which is what lets At fill it straight from four
// neighbouring bytes.
struct Pixel {
    uint8_t r, g, b, a;
};

// Row 0 is the top and each texel takes four bytes: in an image 256 wide, (3, 2) starts at byte (2
// * 256 + 3) * 4 = 2060. There is no bounds check, so callers must keep x and y inside the image.
Pixel At(const Texture& t, int x, int y) {
    const uint8_t* p = &t.Pixels()[(size_t(y) * t.Width() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Also used as the suffix of the parameterised tests, where gtest accepts only unique names made
// of letters, digits and underscores.
std::string NameOf(ArtId id) {
    return std::string(ArtLibrary::Name(id));
}

// Sizes as documented with ArtId, written out again so a shifted table or a changed size is caught.
struct Documented {
    ArtId id;
    int width, height;
};
// Each id must appear exactly once. The row count is compared with kArtCount, so a new image needs
// a row here, but a repeated row would hide a missing one.
const Documented kSizes[] = {
    {ArtId::HexCell, 256, 224},
    {ArtId::HexTile, 256, 224},
    {ArtId::HexHighlight, 256, 224},
    {ArtId::HexGlow, 256, 256},
    {ArtId::TileMark0, 128, 128},
    {ArtId::TileMark1, 128, 128},
    {ArtId::TileMark2, 128, 128},
    {ArtId::TileMark3, 128, 128},
    {ArtId::TileMark4, 128, 128},
    {ArtId::TileMark5, 128, 128},
    {ArtId::TileMark6, 128, 128},
    {ArtId::RoundedRect, 128, 128},
    {ArtId::RoundedRectOutline, 128, 128},
    {ArtId::Circle, 256, 256},
    {ArtId::Panel, 192, 192},
    {ArtId::Pill, 192, 128},
    {ArtId::Dot, 64, 64},
    {ArtId::Sparkle, 128, 128},
    {ArtId::IconPause, 128, 128},
    {ArtId::IconPlay, 128, 128},
    {ArtId::IconTrash, 128, 128},
    {ArtId::IconShuffle, 128, 128},
    {ArtId::IconBomb, 128, 128},
    {ArtId::IconSoundOn, 128, 128},
    {ArtId::IconSoundOff, 128, 128},
    {ArtId::IconStar, 128, 128},
    {ArtId::IconClose, 128, 128},
    {ArtId::IconNext, 128, 128},
    {ArtId::IconPrev, 128, 128},
    {ArtId::IconClock, 128, 128},
    {ArtId::IconHome, 128, 128},
    {ArtId::IconTrophy, 128, 128},
    {ArtId::IconCheck, 128, 128},
    {ArtId::BackgroundGradient, 4, 512},
    {ArtId::PromoPimlo1, 512, 512},
    {ArtId::PromoPimlo2, 512, 512},
    {ArtId::PromoPimlo3, 512, 512},
    {ArtId::PromoQuorvel1, 512, 512},
    {ArtId::PromoQuorvel2, 512, 512},
    {ArtId::PromoQuorvel3, 512, 512},
    {ArtId::LogoTessaroo, 512, 512},
};

// Generating everything once is the expensive part; share it between the tests.
class ArtLibraryTest : public ::testing::Test {
protected:
    // gtest runs this once per suite, not per test. HexGeometryTest inherits it, so the library is
    // emptied again when that suite starts.
    static void SetUpTestSuite() { ArtLibrary::Clear(); }
    // The pointer from Get is gone once this returns, so the reference relies on the library still
    // holding the texture. Do not keep one across ArtLibrary::Clear().
    static const Texture& Art(ArtId id) { return *ArtLibrary::Get(id); }
};

TEST_F(ArtLibraryTest, EveryImageHasItsDocumentedSizeAndPaintedPixels) {
    ASSERT_EQ(std::size(kSizes), size_t(kArtCount));
    for (const Documented& d : kSizes) {
        SCOPED_TRACE(NameOf(d.id));
        const Texture& t = Art(d.id);
        EXPECT_EQ(t.Width(), d.width);
        EXPECT_EQ(t.Height(), d.height);
        EXPECT_EQ(ArtLibrary::Info(d.id).width, d.width);
        EXPECT_EQ(ArtLibrary::Info(d.id).height, d.height);
        ASSERT_EQ(t.Pixels().size(), size_t(d.width) * d.height * 4);
        int painted = 0;
        // Byte 3 is the first texel's alpha, and every fourth byte after it is the next one. More
        // than a twentieth must be non-zero: for 128 by 128 that is over 819 texels.
        for (size_t i = 3; i < t.Pixels().size(); i += 4) painted += t.Pixels()[i] > 0;
        EXPECT_GT(painted, d.width * d.height / 20);
        EXPECT_FALSE(t.pointFilter);
    }
}

TEST_F(ArtLibraryTest, GenerationIsDeterministicAndCached) {
    for (int i = 0; i < kArtCount; ++i) {
        const ArtId id = ArtId(i);
        SCOPED_TRACE(NameOf(id));
        // A second, independent drawing gives the very same bytes as the cached first one.
        EXPECT_TRUE(ArtLibrary::Generate(id)->Pixels() == Art(id).Pixels());
    }
    // Holding the first texture across Clear keeps its address in use, so a different pointer
    // afterwards proves a new object and not a reused allocation.
    const auto first = ArtLibrary::Get(ArtId::IconPlay);
    EXPECT_EQ(ArtLibrary::Get(ArtId::IconPlay), first);
    ArtLibrary::Clear();
    const auto again = ArtLibrary::Get(ArtId::IconPlay);
    EXPECT_NE(again, first);
    EXPECT_TRUE(again->Pixels() == first->Pixels());
}

TEST_F(ArtLibraryTest, HandedOutImagesAreDrawnOnlyWhenTheirPixelsAreRead) {
    // Earlier tests may have read these images already, and a texture that was read keeps its
    // pixels.
    ArtLibrary::Clear();
    for (int i = 0; i < kArtCount; ++i) {
        const ArtId id = ArtId(i);
        SCOPED_TRACE(NameOf(id));
        const auto t = ArtLibrary::Get(id);
        EXPECT_FALSE(t->HasPixels());
        EXPECT_EQ(t->Width(), ArtLibrary::Info(id).width);
        EXPECT_EQ(t->Height(), ArtLibrary::Info(id).height);
    }
    const auto tile = ArtLibrary::Get(ArtId::HexTile);
    EXPECT_TRUE(tile->Pixels() == ArtLibrary::Generate(ArtId::HexTile)->Pixels());
    EXPECT_TRUE(tile->HasPixels());
    // HexCell was handed out in the loop above but never read, so it must still be without pixels
    // after HexTile was drawn.
    EXPECT_FALSE(ArtLibrary::Get(ArtId::HexCell)->HasPixels()) << "reading one image draws only that one";
}

TEST_F(ArtLibraryTest, NamesFindTheirIds) {
    std::set<std::string> names;
    for (int i = 0; i < kArtCount; ++i) {
        const ArtId id = ArtId(i);
        EXPECT_EQ(ArtLibrary::Find(ArtLibrary::Name(id)), id);
        names.insert(NameOf(id));
    }
    // The set drops duplicates, so a full count means that no two images share a name.
    EXPECT_EQ(names.size(), size_t(kArtCount));
    EXPECT_EQ(ArtLibrary::Find("HexTile"), ArtId::HexTile);
    EXPECT_EQ(ArtLibrary::Find("IconSoundOff"), ArtId::IconSoundOff);
    EXPECT_EQ(ArtLibrary::Find("hextile"), std::nullopt);
    EXPECT_EQ(ArtLibrary::Find(""), std::nullopt);
    // Count is one past the last image: it gives null instead of a texture.
    EXPECT_EQ(ArtLibrary::Get(ArtId::Count), nullptr);
}

// The three board hexagons share one outline: flat-topped, corners at the left and right edges.
class HexGeometryTest : public ArtLibraryTest, public ::testing::WithParamInterface<ArtId> {};

TEST_P(HexGeometryTest, IsFlatToppedWithAntialiasedEdges) {
    const Texture& t = Art(GetParam());
    const int w = t.Width(), h = t.Height(), mid = h / 2;
    // Left and right corners are inside, the top and bottom centre just inside the flat edges.
    EXPECT_EQ(At(t, 6, mid).a, 255);
    // w - 7 mirrors column 6, since the last column is w - 1; h - 6 mirrors row 5 in the same way.
    EXPECT_EQ(At(t, w - 7, mid).a, 255);
    EXPECT_EQ(At(t, w / 2, 5).a, 255);
    EXPECT_EQ(At(t, w / 2, h - 6).a, 255);
    // The corners of the image (where a pointy-topped hexagon's slanted edges are) are outside, and so
    // is the row above the flat top.
    for (auto [x, y] :
         {std::pair{0, 0}, {30, 10}, {w - 31, 10}, {30, h - 11}, {w - 31, h - 11}, {w / 2, 0}}) {
        EXPECT_EQ(At(t, x, y).a, 0) << x << "," << y;
    }
    // Across a slanted edge alpha rises from 0 to 255 through a narrow antialiased ramp (the
    // highlight then softens inwards, which is not part of the edge).
    const int row = h / 4;
    // The walk goes right from the left border and stops at the first opaque texel. Alphas of 0,
    // 0, 90, 200, 255 would give a ramp of 2, as only partly covered texels count. Stopping at w /
    // 2 keeps a row that never turns opaque from running on, and the check after the loop reports
    // it.
    int ramp = 0, x = 0;
    for (uint8_t last = 0; x < w / 2 && At(t, x, row).a < 255; ++x) {
        const uint8_t a = At(t, x, row).a;
        EXPECT_GE(a, last) << x;
        last = a;
        ramp += a > 0;
    }
    EXPECT_LT(x, w / 2);
    EXPECT_GE(ramp, 1);
    EXPECT_LE(ramp, 3);
    // Symmetric left to right and top to bottom.
    for (int y = 0; y < h; y += 7) {
        for (int x = 0; x < w; x += 5) {
            // Asserting stops at the first mismatch, where an expectation could report thousands.
            ASSERT_EQ(At(t, x, y).a, At(t, w - 1 - x, y).a) << x << "," << y;
            ASSERT_EQ(At(t, x, y).a, At(t, x, h - 1 - y).a) << x << "," << y;
        }
    }
}

// The names end in the image, as in
// Board/HexGeometryTest.IsFlatToppedWithAntialiasedEdges/HexCell.
INSTANTIATE_TEST_SUITE_P(Board, HexGeometryTest,
                         ::testing::Values(ArtId::HexCell, ArtId::HexTile, ArtId::HexHighlight),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(ArtLibraryTest, TintableArtIsGreyscaleAndShapesArePureWhite) {
    // Tinting multiplies, so anything coloured in these would shift the piece colours.
    for (ArtId id : {ArtId::HexTile, ArtId::HexHighlight, ArtId::HexGlow, ArtId::Panel, ArtId::IconPause,
                     ArtId::IconTrophy, ArtId::TileMark6}) {
        // These flags are pinned first because the loop below skips whatever is not tintable, and
        // would pass without checking anything if the flags were lost.
        EXPECT_TRUE(ArtLibrary::Info(id).tintable) << NameOf(id);
    }
    EXPECT_FALSE(ArtLibrary::Info(ArtId::HexCell).tintable);
    for (int i = 0; i < kArtCount; ++i) {
        const ArtId id = ArtId(i);
        if (!ArtLibrary::Info(id).tintable) continue;
        SCOPED_TRACE(NameOf(id));
        const Texture& t = Art(id);
        // HexTile and Panel carry shading, so they need only be grey; the other tintable images
        // must be pure white.
        const bool white = id != ArtId::HexTile && id != ArtId::Panel;
        for (size_t p = 0; p < t.Pixels().size(); p += 4) {
            const uint8_t* px = &t.Pixels()[p];
            ASSERT_TRUE(px[0] == px[1] && px[1] == px[2]) << "pixel " << p / 4;
            // White shapes are white everywhere, transparent texels included, so filtering never
            // darkens their edges.
            if (white) {
                ASSERT_EQ(px[0], 255) << "pixel " << p / 4;
            }
        }
    }
}

TEST_F(ArtLibraryTest, FullColourArtBleedsItsEdgeColourIntoTransparentTexels) {
    const Texture& t = Art(ArtId::HexCell);
    int checked = 0;
    for (int y = 1; y < t.Height() - 1; ++y) {
        for (int x = 1; x < t.Width() - 1; ++x) {
            // Picks fully transparent texels whose right-hand neighbour has some alpha, which are
            // the ones just outside a left edge. Linear filtering blends such pairs, so their
            // colours must be close even though one is invisible.
            if (At(t, x, y).a != 0 || At(t, x + 1, y).a == 0) continue;
            const Pixel in = At(t, x + 1, y), out = At(t, x, y);
            EXPECT_NEAR(out.r, in.r, 24);
            EXPECT_NEAR(out.g, in.g, 24);
            EXPECT_NEAR(out.b, in.b, 24);
            ++checked;
        }
    }
    // Without a minimum, an image with no such edge would pass with nothing compared.
    EXPECT_GT(checked, 100);
    // The cell is slate: blue dominates, close to #3a4470 in the middle.
    const Pixel centre = At(t, t.Width() / 2, t.Height() / 2);
    // Red may lie between 50 and 66, as 0x3a is 58.
    EXPECT_NEAR(centre.r, 0x3a, 8);
    EXPECT_NEAR(centre.g, 0x44, 8);
    EXPECT_NEAR(centre.b, 0x70, 10);
}

TEST_F(ArtLibraryTest, TileIsLitFromAboveWithADarkerRim) {
    const Texture& t = Art(ArtId::HexTile);
    const int cx = t.Width() / 2;
    // Rows 12 and Height() - 13 lie equally far from the top and bottom edges. The bytes are
    // promoted to int, so adding 30 cannot wrap past 255.
    EXPECT_GT(At(t, cx, 12).r, At(t, cx, t.Height() - 13).r + 30);  // bevel: top edge bright, bottom dark
    EXPECT_GT(At(t, cx, t.Height() / 2).r, At(t, cx, t.Height() - 13).r);
    EXPECT_LT(At(t, cx, 4).r, At(t, cx, 12).r - 40);  // rim
    EXPECT_GT(At(t, cx, t.Height() / 2).r, 200);      // the face stays near white
}

TEST_F(ArtLibraryTest, NineSliceBordersFitAndTheirCentresStretchLosslessly) {
    for (int i = 0; i < kArtCount; ++i) {
        const ArtId id = ArtId(i);
        const NineSlice b = ArtLibrary::Border(id);
        const ArtInfo& info = ArtLibrary::Info(id);
        SCOPED_TRACE(NameOf(id));
        EXPECT_TRUE(b.left >= 0 && b.right >= 0 && b.top >= 0 && b.bottom >= 0);
        // Strictly less leaves at least one centre column to stretch; the next check does the same
        // for rows.
        EXPECT_LT(b.left + b.right, info.width);
        EXPECT_LT(b.top + b.bottom, info.height);
        EXPECT_LT(2 * info.padding, std::min(info.width, info.height));
    }
    for (ArtId id : {ArtId::RoundedRect, ArtId::RoundedRectOutline, ArtId::Panel, ArtId::Pill}) {
        SCOPED_TRACE(NameOf(id));
        const NineSlice b = ArtLibrary::Border(id);
        ASSERT_FALSE(b.IsEmpty());
        const Texture& t = Art(id);
        // Every row is constant across the centre columns and every column constant across the centre
        // rows: stretching the centre slices repeats pixels instead of smearing a curve.
        for (int y = 0; y < t.Height(); ++y) {
            for (int x = b.left; x < t.Width() - b.right; ++x) {
                ASSERT_EQ(At(t, x, y).a, At(t, b.left, y).a) << x << "," << y;
            }
        }
        // With no top or bottom border the whole height would count as the centre, and a shape
        // with rounded ends is not constant down its columns.
        if (b.top + b.bottom == 0) continue;
        for (int x = 0; x < t.Width(); ++x) {
            for (int y = b.top; y < t.Height() - b.bottom; ++y) {
                ASSERT_EQ(At(t, x, y).a, At(t, x, b.top).a) << x << "," << y;
            }
        }
    }
}

TEST_F(ArtLibraryTest, BackgroundGradientRunsFromNavyTopToDarkerBottom) {
    const Texture& t = Art(ArtId::BackgroundGradient);
    const Pixel top = At(t, 0, 0), bottom = At(t, 0, t.Height() - 1);
    // The channels are widened to int so that a failure prints numbers and not characters.
    EXPECT_EQ((std::array<int, 4>{top.r, top.g, top.b, top.a}), (std::array<int, 4>{0x26, 0x30, 0x5c, 255}));
    EXPECT_EQ((std::array<int, 4>{bottom.r, bottom.g, bottom.b, bottom.a}),
              (std::array<int, 4>{0x14, 0x1a, 0x33, 255}));
    for (int y = 1; y < t.Height(); ++y) {
        // Blue drops only from 92 to 51 over 512 rows, so many neighbouring rows are equal and a
        // strict comparison would fail.
        EXPECT_LE(At(t, 0, y).b, At(t, 0, y - 1).b);
        for (int x = 1; x < t.Width(); ++x) {
            EXPECT_TRUE(t.Pixels()[(size_t(y) * t.Width() + x) * 4] == At(t, 0, y).r);
        }
    }
}

// Share of pixels where two images' alpha differs by more than half.
double Difference(const Texture& a, const Texture& b) {
    int differ = 0;
    // Only the first image's size bounds the loop, so both must have the same dimensions.
    for (size_t i = 3; i < a.Pixels().size(); i += 4) differ += std::abs(a.Pixels()[i] - b.Pixels()[i]) > 128;
    return double(differ) / double(a.Width() * a.Height());
}

// Mean absolute difference per byte, from 0 to 255, with alpha counted as a fourth channel. Two
// images that differ by 40 in red alone score 10. Both must have the same size.
double ColourDifference(const Texture& a, const Texture& b) {
    long long sum = 0;
    for (size_t i = 0; i < a.Pixels().size(); ++i) sum += std::abs(a.Pixels()[i] - b.Pixels()[i]);
    return double(sum) / double(a.Pixels().size());
}

TEST_F(ArtLibraryTest, TileMarksAreSevenDistinctShapes) {
    for (int i = 0; i < 7; ++i) {
        for (int j = i + 1; j < 7; ++j) {
            // Works only while the seven marks have consecutive ids. The threshold of 0.03 means
            // at least 492 of the 16384 texels must differ clearly.
            EXPECT_GT(
                Difference(Art(ArtId(int(ArtId::TileMark0) + i)), Art(ArtId(int(ArtId::TileMark0) + j))),
                0.03)
                << "marks " << i << " and " << j;
        }
    }
}

TEST_F(ArtLibraryTest, PromotionFramesChangeAndTheGamesLookDifferent) {
    const ArtId pimlo[] = {ArtId::PromoPimlo1, ArtId::PromoPimlo2, ArtId::PromoPimlo3};
    const ArtId quorvel[] = {ArtId::PromoQuorvel1, ArtId::PromoQuorvel2, ArtId::PromoQuorvel3};
    for (int i = 0; i < 3; ++i) {
        // The modulo also compares the last frame with the first, so a looping animation changes
        // at its wrap too.
        EXPECT_GT(ColourDifference(Art(pimlo[i]), Art(pimlo[(i + 1) % 3])), 2.0);
        EXPECT_GT(ColourDifference(Art(quorvel[i]), Art(quorvel[(i + 1) % 3])), 2.0);
        EXPECT_GT(ColourDifference(Art(pimlo[i]), Art(quorvel[i])), 40.0);
    }
    for (ArtId id : {ArtId::PromoPimlo1, ArtId::PromoQuorvel1, ArtId::LogoTessaroo}) {
        const Texture& t = Art(id);
        EXPECT_EQ(At(t, 0, 0).a, 0) << NameOf(id);  // rounded corners
        EXPECT_EQ(At(t, t.Width() - 1, t.Height() - 1).a, 0) << NameOf(id);
        // Opaque this close to the top edge, so the transparent corners come from rounding and not
        // from a margin around the picture.
        EXPECT_EQ(At(t, t.Width() / 2, 3).a, 255) << NameOf(id);
    }
}

}  // namespace
}  // namespace tess
