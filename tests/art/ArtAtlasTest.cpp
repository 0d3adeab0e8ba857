/*
 * Compares the board atlas, texel by texel, with the images generated one at a time. For each
 * board image the test asks for its place, checks size, bounds and distance from the places
 * already seen, then reads the pixels inside and around it. The atlas is cleared first because its
 * state is shared and the test also checks that pixels are not drawn until they are read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "art/ArtAtlas.h"
#include "art/ArtLibrary.h"

namespace tess {
namespace {

// The images expected on the atlas; an id added to the board has to be added here to be checked.
const ArtId kBoard[] = {ArtId::HexCell,   ArtId::HexTile,   ArtId::HexHighlight, ArtId::TileMark0,
                        ArtId::TileMark1, ArtId::TileMark2, ArtId::TileMark3,    ArtId::TileMark4,
                        ArtId::TileMark5, ArtId::TileMark6};

// Texels are four bytes each, stored row by row. In a texture 1024 wide, x 3 and y 2 start at byte
// (2 * 1024 + 3) * 4 = 8204. Coordinates are not checked, so callers must stay inside both
// textures.
bool SameTexel(const Texture& a, int ax, int ay, const Texture& b, int bx, int by) {
    return std::memcmp(&a.Pixels()[(size_t(ay) * a.Width() + ax) * 4], &b.Pixels()[(size_t(by) * b.Width() + bx) * 4],
                       4) == 0;
}

// Every board image sits on the atlas whole, with its own bytes, apart from the others, and its gutter
// repeats its edge so filtering at the edge reads what the image alone would give.
TEST(ArtAtlasTest, BoardImagesArePackedWholeWithTheirEdgesRepeatedAcrossTheGutter) {
    ArtAtlas::Clear();
    const auto atlas = ArtAtlas::BoardTexture();
    // Has to come before any texel is read, since reading is what draws the atlas.
    EXPECT_FALSE(atlas->HasPixels()) << "the atlas is drawn when first read";
    EXPECT_EQ(atlas->Width(), ArtAtlas::BoardWidth());
    EXPECT_EQ(atlas->Height(), ArtAtlas::BoardHeight());
    EXPECT_LE(atlas->Width(), 1024);
    const int g = ArtAtlas::Gutter;
    std::vector<AtlasPlace> seen;
    for (ArtId id : kBoard) {
        SCOPED_TRACE(std::string(ArtLibrary::Name(id)));
        const auto place = ArtAtlas::BoardPlace(id);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->width, ArtLibrary::Info(id).width);
        EXPECT_EQ(place->height, ArtLibrary::Info(id).height);
        EXPECT_GE(place->x, g);
        EXPECT_GE(place->y, g);
        EXPECT_LE(place->x + place->width + g, atlas->Width());
        EXPECT_LE(place->y + place->height + g, atlas->Height());
        for (const AtlasPlace& other : seen) {
            // Both gutters count as occupied. With a gutter of 2, an image 100 wide at x 10
            // reaches to 112, so a neighbour on its right must start at 114 or later. Being clear
            // on one side is enough.
            const bool apart = place->x - g >= other.x + other.width + g || other.x - g >= place->x + place->width + g ||
                               place->y - g >= other.y + other.height + g || other.y - g >= place->y + place->height + g;
            EXPECT_TRUE(apart);
        }
        seen.push_back(*place);

        const auto alone = ArtLibrary::Generate(id);
        // Counting the mismatches gives one failure per image instead of one for each wrong texel.
        int wrong = 0;
        for (int y = 0; y < place->height; ++y)
            for (int x = 0; x < place->width; ++x) wrong += !SameTexel(*atlas, place->x + x, place->y + y, *alone, x, y);
        EXPECT_EQ(wrong, 0);
        const int w = place->width, h = place->height;
        // Samples each gutter step k at one point per side and at the top left corner, expecting
        // the nearest edge texel. The points differ from side to side, so a gutter filled from the
        // wrong row or column is more likely to show.
        for (int k = 1; k <= g; ++k) {
            EXPECT_TRUE(SameTexel(*atlas, place->x - k, place->y + h / 2, *alone, 0, h / 2));
            EXPECT_TRUE(SameTexel(*atlas, place->x + w - 1 + k, place->y + h / 3, *alone, w - 1, h / 3));
            EXPECT_TRUE(SameTexel(*atlas, place->x + w / 2, place->y - k, *alone, w / 2, 0));
            EXPECT_TRUE(SameTexel(*atlas, place->x + w / 4, place->y + h - 1 + k, *alone, w / 4, h - 1));
            EXPECT_TRUE(SameTexel(*atlas, place->x - k, place->y - k, *alone, 0, 0));
        }
    }
    // An id that is not packed, or is no image at all, gets an empty place rather than a default
    // position.
    EXPECT_FALSE(ArtAtlas::BoardPlace(ArtId::IconPause));
    EXPECT_FALSE(ArtAtlas::BoardPlace(ArtId::Count));
}

}  // namespace
}  // namespace tess
