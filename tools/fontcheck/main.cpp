// Checks that a cut-down font draws exactly as the font it was cut from, through the same SDL_ttf
// calls the game makes: for every character it still holds, at the sizes and styles text is drawn
// in, the face's ascent, descent and line skip, each glyph's metrics and pixels, and the kerning of
// the pairs that meet in the game's texts. It also checks that the characters asked for are there.
//
//   tess_fontcheck FULL.ttf CUT.ttf [--require 0x20-0x7e,0xd7,0x2026]
//
// Exit 0 when they agree, 1 with the first differences listed, 2 on a usage error.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Range {
    uint32_t first, last;
};

bool ParseRanges(const std::string& text, std::vector<Range>& out) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(at, end - at);
        char* rest = nullptr;
        const unsigned long first = std::strtoul(part.c_str(), &rest, 0);
        unsigned long last = first;
        if (rest && *rest == '-') last = std::strtoul(rest + 1, &rest, 0);
        if (!rest || *rest != '\0' || part.empty() || last < first || last > 0x10FFFF) return false;
        out.push_back({uint32_t(first), uint32_t(last)});
        at = end + 1;
    }
    return true;
}

int differences = 0;

void Report(const std::string& what) {
    if (++differences <= 20) std::fprintf(stderr, "tess_fontcheck: %s\n", what.c_str());
}

std::string Hex(uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", c);
    return buf;
}

bool SamePixels(SDL_Surface* a, SDL_Surface* b) {
    if (!a || !b) return a == b;
    if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    const int bytes = a->w * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const uint8_t*>(a->pixels) + size_t(y) * a->pitch,
                        static_cast<const uint8_t*>(b->pixels) + size_t(y) * b->pitch, size_t(bytes)) != 0)
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--require") == 0)) {
        std::fprintf(stderr, "usage: tess_fontcheck FULL.ttf CUT.ttf [--require RANGES]\n");
        return 2;
    }
    std::vector<Range> required;
    if (argc == 5 && !ParseRanges(argv[4], required)) {
        std::fprintf(stderr, "tess_fontcheck: --require takes ranges like 0x20-0x7e,0xd7\n");
        return 2;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "tess_fontcheck: %s\n", TTF_GetError());
        return 1;
    }
    TTF_Font* full = TTF_OpenFont(argv[1], 16);
    TTF_Font* cut = TTF_OpenFont(argv[2], 16);
    if (!full || !cut) {
        std::fprintf(stderr, "tess_fontcheck: cannot open %s\n", full ? argv[2] : argv[1]);
        return 1;
    }

    std::vector<uint32_t> held;
    for (uint32_t c = 0x20; c <= 0xFFFF; ++c)
        if (TTF_GlyphIsProvided32(cut, c)) held.push_back(c);
    for (const Range& r : required)
        for (uint32_t c = r.first; c <= r.last; ++c)
            if (TTF_GlyphIsProvided32(full, c) && !TTF_GlyphIsProvided32(cut, c))
                Report(Hex(c) + " is asked for but not in the cut font");
    for (uint32_t c : held)
        if (!TTF_GlyphIsProvided32(full, c)) Report(Hex(c) + " is in the cut font only");

    // The game's captions and counters: every pair of printable ASCII characters, and at one size
    // every held character beside each of them.
    std::vector<uint32_t> ascii;
    for (uint32_t c = 0x20; c < 0x7F; ++c) ascii.push_back(c);

    const int sizes[] = {9, 12, 16, 20, 25, 31, 40, 60, 96, 156};
    const int styles[] = {TTF_STYLE_NORMAL, TTF_STYLE_BOLD};
    long glyphs = 0, pairs = 0;
    for (int style : styles) {
        TTF_SetFontStyle(full, style);
        TTF_SetFontStyle(cut, style);
        for (int size : sizes) {
            if (style == TTF_STYLE_BOLD && size != 16 && size != 40 && size != 96)
                continue;  // a few bold sizes are enough
            TTF_SetFontSize(full, size);
            TTF_SetFontSize(cut, size);
            const std::string at = " at " + std::to_string(size) + " px" + (style ? " bold" : "");
            if (TTF_FontAscent(full) != TTF_FontAscent(cut) ||
                TTF_FontDescent(full) != TTF_FontDescent(cut) ||
                TTF_FontHeight(full) != TTF_FontHeight(cut) ||
                TTF_FontLineSkip(full) != TTF_FontLineSkip(cut))
                Report("the face's ascent, descent, height or line skip differ" + at);
            if ((TTF_GetFontKerning(full) != 0) != (TTF_GetFontKerning(cut) != 0))
                Report("kerning is on in one font only" + at);
            for (uint32_t c : held) {
                int a[5], b[5];
                TTF_GlyphMetrics32(full, c, &a[0], &a[1], &a[2], &a[3], &a[4]);
                TTF_GlyphMetrics32(cut, c, &b[0], &b[1], &b[2], &b[3], &b[4]);
                if (std::memcmp(a, b, sizeof a) != 0) Report(Hex(c) + "'s metrics differ" + at);
                SDL_Surface* p = TTF_RenderGlyph32_Blended(full, c, SDL_Color{255, 255, 255, 255});
                SDL_Surface* q = TTF_RenderGlyph32_Blended(cut, c, SDL_Color{255, 255, 255, 255});
                if (!SamePixels(p, q)) Report(Hex(c) + " is drawn differently" + at);
                SDL_FreeSurface(p);
                SDL_FreeSurface(q);
                ++glyphs;
            }
            for (uint32_t x : ascii)
                for (uint32_t y : ascii) {
                    if (TTF_GetFontKerningSizeGlyphs32(full, x, y) !=
                        TTF_GetFontKerningSizeGlyphs32(cut, x, y))
                        Report("the kerning of " + Hex(x) + " " + Hex(y) + " differs" + at);
                    ++pairs;
                }
            if (size == 40 && style == TTF_STYLE_NORMAL)
                for (uint32_t x : held)
                    for (uint32_t y : ascii) {
                        if (TTF_GetFontKerningSizeGlyphs32(full, x, y) !=
                                TTF_GetFontKerningSizeGlyphs32(cut, x, y) ||
                            TTF_GetFontKerningSizeGlyphs32(full, y, x) !=
                                TTF_GetFontKerningSizeGlyphs32(cut, y, x))
                            Report("the kerning of " + Hex(x) + " beside " + Hex(y) + " differs" + at);
                        pairs += 2;
                    }
        }
    }
    // A character outside the cut is drawn as the missing-glyph box, as the full font draws one it lacks.
    if (!TTF_GlyphIsProvided32(cut, 0x4E00)) {
        TTF_SetFontStyle(cut, TTF_STYLE_NORMAL);
        TTF_SetFontStyle(full, TTF_STYLE_NORMAL);
        int a[5], b[5];
        TTF_GlyphMetrics32(cut, 0x4E00, &a[0], &a[1], &a[2], &a[3], &a[4]);
        TTF_GlyphMetrics32(full, 0x10FFFD, &b[0], &b[1], &b[2], &b[3], &b[4]);
        if (std::memcmp(a, b, sizeof a) != 0)
            Report("a character outside the cut does not get the missing-glyph box");
    }
    TTF_CloseFont(full);
    TTF_CloseFont(cut);
    TTF_Quit();
    std::printf("tess_fontcheck: %zu characters, %ld glyphs and %ld kerning pairs compared, %d differences\n",
                held.size(), glyphs, pairs, differences);
    return differences == 0 ? 0 : 1;
}
