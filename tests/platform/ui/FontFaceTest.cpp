// Fonts of one file share a single SDL_ttf face, switched between sizes and styles as they are used:
// every glyph, metric and kerning pair must still be what a face opened at that size alone gives.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/ServiceContext.h"
#include "platform/ui/Font.h"

namespace tess {
namespace {

// Keeps its zeros and an empty alpha when the face cannot be opened. Width, height and alpha also
// stay empty for a glyph without ink.
struct Reference {
    int ascent = 0, descent = 0, lineSkip = 0;
    GlyphMetrics metrics;
    int kerning = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;  // the inked part of the glyph, as the atlas keeps it
};

// What a face of its own at this size and style gives for `code` (and the pair previous, code).
Reference Alone(const std::string& path, int size, int style, char32_t previous, char32_t code) {
    Reference r;
    TTF_Font* font = TTF_OpenFont(path.c_str(), size);
    if (!font) return r;
    int flags = TTF_STYLE_NORMAL;
    if (style & FontStyleBold) flags |= TTF_STYLE_BOLD;
    if (style & FontStyleItalic) flags |= TTF_STYLE_ITALIC;
    // The style has to be set before measuring and rendering, since both follow the face's current
    // style.
    TTF_SetFontStyle(font, flags);
    r.ascent = TTF_FontAscent(font);
    r.descent = TTF_FontDescent(font);
    r.lineSkip = TTF_FontLineSkip(font);
    TTF_GlyphMetrics32(font, Uint32(code), &r.metrics.minX, &r.metrics.maxX, &r.metrics.minY, &r.metrics.maxY,
                       &r.metrics.advance);
    r.kerning = TTF_GetFontKerningSizeGlyphs32(font, Uint32(previous), Uint32(code));
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, Uint32(code), SDL_Color{255, 255, 255, 255});
    // Converting to ARGB8888 gives every pixel 32 bits with alpha in the top byte, which is what
    // at() reads. The result is a separate surface, so the rendered one can be freed at once.
    SDL_Surface* s = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (rendered) SDL_FreeSurface(rendered);
    if (s) {
        // Rows are stepped by pitch in bytes, because a surface may pad its rows; the pixel within
        // the row is then indexed as a 32-bit value.
        auto at = [&](int x, int y) {
            return uint8_t(reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) +
                                                           size_t(y) * s->pitch)[x] >> 24);
        };
        // The bounds start inside out, so the first inked pixel sets all four. Ink in columns 3 to
        // 7 ends with x0 = 3 and x1 = 7, a width of 5; a blank glyph leaves x1 at -1 and skips the
        // copy below.
        int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                if (at(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        if (x1 >= x0) {
            r.width = x1 - x0 + 1;
            r.height = y1 - y0 + 1;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) r.alpha.push_back(at(x, y));
        }
        SDL_FreeSurface(s);
    }
    TTF_CloseFont(font);
    return r;
}

TEST(FontFaceTest, SizesAndStylesSharingOneFaceDrawAsFacesOfTheirOwn) {
    ServiceContext context;
    const std::string path = Font::Resolve("");
    if (path.empty()) GTEST_SKIP() << "no font installed";
    struct Use {
        int size, style;
        char32_t previous, code;
    };
    // Sizes and styles interleaved, so the shared face keeps being switched between them.
    const Use uses[] = {{110, FontStyleNormal, U'T', U'a'}, {42, FontStyleNormal, U'A', U'V'},
                        {110, FontStyleNormal, U'a', U'g'}, {64, FontStyleBold, U'W', U'o'},
                        {42, FontStyleNormal, U'T', U'e'},  {64, FontStyleItalic, U'r', U'y'},
                        {110, FontStyleNormal, U'L', U'T'}, {42, FontStyleNormal, U'x', U'\u00e9'}};
    // All the fonts are fetched and held before the first one is checked, so each check runs while
    // the other sizes and styles are in use too.
    std::vector<std::shared_ptr<Font>> fonts;
    for (const Use& u : uses) fonts.push_back(Font::Get(path, u.size, u.style));
    for (size_t i = 0; i < std::size(uses); ++i) {
        const Use& u = uses[i];
        SCOPED_TRACE(::testing::Message() << "size " << u.size << " style " << u.style << " glyph " << int(u.code));
        Font& font = *fonts[i];
        ASSERT_TRUE(font.Valid());
        // Opens, measures and closes a separate face, so its answers cannot depend on what the
        // shared one was last switched to.
        const Reference alone = Alone(path, u.size, u.style, u.previous, u.code);
        EXPECT_EQ(font.Ascent(), alone.ascent);
        EXPECT_EQ(font.Descent(), alone.descent);
        EXPECT_EQ(font.LineSkip(), alone.lineSkip);
        const GlyphMetrics& m = font.Metrics(u.code);
        EXPECT_EQ(m.minX, alone.metrics.minX);
        EXPECT_EQ(m.maxX, alone.metrics.maxX);
        EXPECT_EQ(m.minY, alone.metrics.minY);
        EXPECT_EQ(m.maxY, alone.metrics.maxY);
        EXPECT_EQ(m.advance, alone.metrics.advance);
        EXPECT_EQ(font.Kerning(u.previous, u.code), alone.kerning);
        const AtlasGlyph g = font.Glyph(u.code);
        // The size checks are fatal because the loop below walks the atlas by this width and
        // height; with a different size the comparison of pixels would mean nothing.
        ASSERT_EQ(g.width, alone.width);
        ASSERT_EQ(g.height, alone.height);
        const Texture& atlas = *font.Atlas().texture();
        // Gathers alpha row by row, in the order Alone() stores it. Atlas pixels take four bytes
        // with alpha last: in an atlas 256 wide, the first pixel of a glyph at (5, 2) has its
        // alpha at (2 * 256 + 5) * 4 + 3 = 2071.
        std::vector<uint8_t> inAtlas;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                inAtlas.push_back(atlas.Pixels()[(size_t(g.y + y) * atlas.Width() + g.x + x) * 4 + 3]);
        EXPECT_EQ(inAtlas, alone.alpha);
    }
}

}  // namespace
}  // namespace tess
