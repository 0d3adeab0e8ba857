#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/Texture.h"

typedef struct _TTF_Font TTF_Font;

namespace tess {

// One texture that holds the rendered glyphs of every face of one font file (all sizes and styles), so
// a text mixing sizes or bold runs still draws from a single texture. Packed in shelves; when full it
// doubles, and past the size limit it starts again empty (faces then re-render what they need).
class GlyphAtlas {
public:
    static constexpr int InitialSize = 512;
    static constexpr int MaxSize = 2048;

    GlyphAtlas();
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    // Copies an alpha bitmap (coverage, one byte per pixel) into the atlas as white with that alpha.
    // Returns false only when the bitmap can never fit. x, y: where it went (top left, pixels).
    bool Insert(const uint8_t* alpha, int width, int height, int pitch, int& x, int& y);

    // Bumped whenever texture coordinates handed out earlier stop being right (growth or a restart).
    uint64_t Generation() const { return generation_; }
    // Bumped when the atlas started again empty: every glyph must be rendered anew.
    uint64_t ResetCount() const { return resets_; }
    // Total of the changes of every atlas in the process; the canvas renderer redraws a frame in which
    // it moved, since texts built earlier in that frame hold outdated coordinates.
    static uint64_t ChangeCount();

private:
    void Grow();
    void Restart();

    std::shared_ptr<Texture> texture_;
    int shelfY_ = 0, shelfHeight_ = 0, cursorX_ = 0;
    uint64_t generation_ = 0, resets_ = 0;
};

// Where a glyph's bitmap is in the atlas and where it goes relative to the pen (pixels of its face).
struct AtlasGlyph {
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas; width 0: nothing to draw (space)
    int left = 0;                             // from the pen to the bitmap's left edge
    int top = 0;                              // from the baseline up to the bitmap's top edge
};

struct GlyphMetrics {
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
};

enum FontStyleFlags : int { FontStyleNormal = 0, FontStyleBold = 1, FontStyleItalic = 2 };

// A font file at one pixel size and style. Metrics are asked of SDL_ttf once per character; each glyph
// is rendered once into the file's atlas and then only looked up.
class Font {
public:
    static constexpr const char* DefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // The shared face for (file, size, style); never null, but !Valid() when the file cannot be opened
    // (logged once per file). An empty path means the default font.
    static std::shared_ptr<Font> Get(std::string_view path, int pixelSize, int style = FontStyleNormal);
    // Where a font is looked for: the path itself, then the same file name in the usual font folders,
    // then the default font and its regular weight. Empty when nothing is found.
    // The file for a font path, as found once and remembered (the reference stays valid).
    static const std::string& Resolve(std::string_view path);
    // Drops the faces no text holds any more (tests).
    static void TrimCache();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool Valid() const { return face_ != nullptr; }
    const std::string& Path() const { return path_; }
    int PixelSize() const { return pixelSize_; }
    int Style() const { return style_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }  // negative: below the baseline
    int LineSkip() const { return lineSkip_; }

    const GlyphMetrics& Metrics(char32_t code);
    int Kerning(char32_t previous, char32_t code);
    // Renders the glyph into the atlas the first time it is asked for.
    const AtlasGlyph& Glyph(char32_t code);
    GlyphAtlas& Atlas() const { return *atlas_; }
    // Takes the metrics of every printable ASCII character now and, with `glyphs`, renders them into
    // the atlas: for a screen about to be played, so a text that changes in play (a score, a message)
    // finds its characters ready instead of rendering them in a frame.
    void PreparePrintable(bool glyphs);
    // The same for the printable ASCII characters in `chars` (and the pairs among them).
    void Prepare(std::string_view chars, bool glyphs);

    // Glyph renders done by SDL_ttf in this process (a stable text adds none).
    static int64_t RenderCount();

    Font(std::string path, int pixelSize, int style, std::shared_ptr<GlyphAtlas> atlas);

    // One SDL_ttf face per file serves every size and style (each face holds its own FreeType and
    // HarfBuzz tables): it is switched to a font's size and style before each use.
    struct SharedFace;

private:
    AtlasGlyph Render(char32_t code);

    std::string path_;
    int pixelSize_, style_;
    std::shared_ptr<SharedFace> face_;
    TTF_Font* Use();
    std::shared_ptr<GlyphAtlas> atlas_;
    int ascent_ = 0, descent_ = 0, lineSkip_ = 0;
    bool kerning_ = false;
    uint64_t atlasResets_ = 0;
    std::unordered_map<char32_t, GlyphMetrics> metrics_;
    std::unordered_map<char32_t, AtlasGlyph> glyphs_;
    std::unordered_map<uint64_t, int> kerningPairs_;
    // Printable ASCII (most of what the game writes) in flat tables made with the face, so a text
    // laid out again with characters not seen before takes no heap call.
    static constexpr char32_t FlatFirst = U' ', FlatEnd = 0x7f;
    static constexpr size_t FlatCount = FlatEnd - FlatFirst;
    static constexpr int16_t UnknownKerning = INT16_MIN;
    std::vector<GlyphMetrics> flatMetrics_;
    std::vector<uint8_t> flatMetricsKnown_;
    std::vector<int16_t> flatKerning_;
};

}  // namespace tess
