#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/SmallBlockPool.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"

namespace tess {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// One laid-out line: the index of its first character in the string (characters are code points, tags
// and line breaks included), its height and the y of its top edge in the rectangle's space.
struct TextLine {
    int startCharIdx = 0;
    float height = 0;
    float topY = 0;
};

// A label's lists live in the small-block pool: labels are made and destroyed during play.
struct TextLayout {
    PoolVector<TextLine> lines;
    int characterCount = 0;     // characters of the string; the mesh has 4 vertices for each
    int visibleLineCount = 0;   // lines drawn (the rest are cut off by vertical truncation)
    float preferredWidth = 0;   // the widest line
    float preferredHeight = 0;  // all lines
};

// A label. Its mesh has exactly one quad per character of the string, in order, markup tags, spaces and
// line breaks included (those quads have no area and sit where the character stands), so mesh effects
// can find character k at vertices 4k..4k+3 (6k..6k+5 in the triangle-stream view). Glyph quads are in
// reference pixels, corners upper left, upper right, lower right, lower left. Layout is cached until
// the string, font, size, rectangle or settings change; glyphs come from the font's atlas.
class Text : public Graphic {
public:
    std::string text;
    std::string font;  // font file; empty: the default (DejaVu Sans Bold)
    int fontSize = 40;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.0f;
    bool richText = true;

    // The layout for the current fields (computed now if they changed).
    const TextLayout& Layout();
    // Where a line sits in the rectangle across: 0 left, 0.5 centre, 1 right.
    static float HorizontalFactor(TextAnchor alignment);
    float PreferredWidth() { return Layout().preferredWidth; }
    float PreferredHeight() { return Layout().preferredHeight; }

    const std::shared_ptr<Texture>& MainTexture() const override;

    // Makes now the faces a text of this font, size and style lays out and draws with at the given
    // screen scale (screen pixels per reference pixel), and adds them to `keep`: a label made later, in
    // the middle of a frame, then finds them in the font cache instead of loading a face there.
    static void LoadFaces(std::string_view font, int fontSize, FontStyle style, float screenScale,
                          std::vector<std::shared_ptr<Font>>& keep);

    // Room for a string of `chars` bytes, in the text and in its layout's copy of it: a text whose
    // string is set in play (a message) then takes no heap call when it changes.
    void ReserveText(size_t chars) {
        text.reserve(chars);
        built_.text.reserve(chars);
    }
    // The faces this text lays out and draws with at the given screen scale, added to `keep`, with the
    // metrics, glyphs (at the drawn size) and kerning ready for the characters of its string and of
    // `more` (what it may come to show in play), or for every printable ASCII character when `more`
    // is null.
    void PrepareGlyphs(float screenScale, std::vector<std::shared_ptr<Font>>& keep, const char* more) const;

protected:
    void PopulateMesh(std::vector<UIVertex>& quads) override;
    bool MeshInputsChanged() override;
    bool ReusesVertexLists() const override { return true; }

private:
    struct Inputs {
        std::string text, font;
        int fontSize = 0;
        FontStyle fontStyle = FontStyle::Normal;
        TextAnchor alignment = TextAnchor::UpperLeft;
        HorizontalWrapMode horizontal = HorizontalWrapMode::Wrap;
        VerticalWrapMode vertical = VerticalWrapMode::Truncate;
        float lineSpacing = 0;
        bool richText = false;
        tess::Rect rect;
    };
    // Where each character stands after layout.
    struct Placed {
        float x = 0, baseline = 0;
        int face = -1;  // index into faces_; -1: draws nothing
        int line = 0;
    };
    static constexpr size_t MinReservedChars = 16;
    bool LayoutInputsChanged() const;
    void Relayout();
    int FaceFor(const TextStyle& style);
    float RasterScale() const;
    static float QuantisedScale(float screenScale);

    Inputs built_;
    bool layoutValid_ = false;
    TextLayout layout_;
    RichChars chars_;
    PoolVector<Placed> placed_;
    PoolVector<std::shared_ptr<Font>> faces_;        // layout faces (reference size)
    PoolVector<std::shared_ptr<Font>> rasterFaces_;  // the same at the size drawn on screen
    PoolVector<AtlasGlyph> glyphs_;                  // scratch for one mesh build
    float rasterScale_ = 0;
    uint64_t atlasGeneration_ = ~0ull;
    bool warnedTooLow_ = false;
};

}  // namespace tess
