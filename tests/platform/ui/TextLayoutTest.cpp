/*
 * Checks how Text turns a string into lines and vertices. A helper puts a text on the fixture's
 * canvas, the test changes its fields, and the next Layout or Vertices call must reflect the
 * change. The central rule is that each character owns four consecutive vertices, even if it is
 * markup, a line break or cut off, so a character index times four finds its quad. Expected widths
 * and heights are measured from the font itself where possible, which keeps the tests free of font
 * metrics.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

namespace tess {
namespace {

// The shoelace formula: cross products of neighbouring corners are summed and half the absolute
// sum is the area, whichever way the corners run. The modulo joins the last corner to the first. A
// collapsed quad gives 0, which is how the tests recognise a character that is not drawn.
float QuadArea(const std::vector<UIVertex>& v, size_t q) {
    float a = 0;
    for (size_t i = 0; i < 4; ++i) {
        const Vec3& p = v[q * 4 + i].position;
        const Vec3& n = v[q * 4 + (i + 1) % 4].position;
        a += p.x * n.y - n.x * p.y;
    }
    return std::abs(a) * 0.5f;
}

class TextLayoutTest : public test::EngineFixture {
protected:
    Canvas* canvas = Canvas::Create(engine, "canvas");

    // The rectangle is centred on the local origin, so the default size spans x from -400 to 400
    // and y from -200 to 200.
    Text* MakeText(const std::string& s, Vec2 size = {800, 400}, int fontSize = 40) {
        GameObject* go = engine.CreateObject("text", &canvas->gameObject());
        go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, size, {0, 0});
        Text* t = go->AddComponent<Text>();
        t->text = s;
        t->fontSize = fontSize;
        return t;
    }
    // Width of a string on one line at the default font (for wrap limits that do not hard-code metrics).
    float WidthOf(const std::string& s, int fontSize = 40) {
        // The rectangle has no size, so both directions are set to overflow before measuring. The
        // helper text stays on the canvas afterwards.
        Text* t = MakeText(s, {0, 0}, fontSize);
        t->horizontalOverflow = HorizontalWrapMode::Overflow;
        t->verticalOverflow = VerticalWrapMode::Overflow;
        return t->PreferredWidth();
    }
    // Start indices count markup and line breaks too, so they can be used directly as quad
    // numbers.
    static std::vector<int> Starts(const TextLayout& l) {
        std::vector<int> s;
        for (const TextLine& line : l.lines) s.push_back(line.startCharIdx);
        return s;
    }
};

TEST_F(TextLayoutTest, OneQuadPerCharacterIncludingTagsAndLineBreaks) {
    // Twelve characters: the opening tag is 0 to 2, H and i are 3 and 4, the closing tag is 5 to
    // 8, the line break is 9, y and o are 10 and 11. The second line thus starts at 10.
    Text* t = MakeText("<b>Hi</b>\nyo");
    const auto& v = t->Vertices();
    ASSERT_EQ(v.size(), 4u * 12);
    // Each quad becomes two triangles, so four vertices turn into six.
    EXPECT_EQ(Graphic::ToTriangleStream(v).size(), 6u * 12);
    EXPECT_EQ(t->Layout().characterCount, 12);
    EXPECT_EQ(Starts(t->Layout()), (std::vector<int>{0, 10}));
    for (size_t q : {0u, 1u, 2u, 5u, 6u, 7u, 8u, 9u}) EXPECT_EQ(QuadArea(v, q), 0.0f) << "markup quad " << q;
    for (size_t q : {3u, 4u, 10u, 11u}) EXPECT_GT(QuadArea(v, q), 50.0f) << "glyph quad " << q;
    // The second line sits below the first.
    EXPECT_LT(v[10 * 4].position.y, v[3 * 4 + 3].position.y);
    // Without rich text every tag character is a glyph.
    t->richText = false;
    // Quad 0 is now a visible angle bracket instead of collapsed markup.
    EXPECT_GT(QuadArea(t->Vertices(), 0), 0.0f);
    EXPECT_EQ(t->Vertices().size(), 4u * 12);
}

TEST_F(TextLayoutTest, GlyphCornersRunUpperLeftUpperRightLowerRightLowerLeft) {
    const auto& v = MakeText("W")->Vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].position.y, v[1].position.y);
    EXPECT_EQ(v[2].position.y, v[3].position.y);
    EXPECT_GT(v[0].position.y, v[3].position.y);
    EXPECT_GT(v[1].position.x, v[0].position.x);
    EXPECT_EQ(v[2].position.x, v[1].position.x);
    EXPECT_LT(v[0].uv.y, v[3].uv.y);  // texture rows run downwards
}

TEST_F(TextLayoutTest, WrapsAfterTheSpaceWhereTheLineIsFull) {
    // Both widths end in a letter, so no trailing space is included in the limits below.
    const float two = WidthOf("aaa aaa"), three = WidthOf("aaa aaa aaa");
    struct Case {
        float width;
        std::vector<int> starts;
    } cases[] = {
        {three + 2, {0}},
        {two + 2, {0, 8}},
        {two - 2, {0, 4, 8}},
    };
    // The space stays on the upper line and the next line begins with a word. With room for two
    // words the second line starts at 8, as the first holds two words and two spaces, eight
    // characters.
    for (const Case& c : cases) {
        Text* t = MakeText("aaa aaa aaa", {c.width, 400});
        EXPECT_EQ(Starts(t->Layout()), c.starts) << "width " << c.width;
        // Wrapping adds no characters: eleven quads, whatever the number of lines.
        EXPECT_EQ(t->Vertices().size(), 4u * 11);
    }
    // A word longer than the line breaks inside the word.
    Text* t = MakeText("abcdefgh", {WidthOf("abcd") + 1, 400});
    EXPECT_EQ(Starts(t->Layout()), (std::vector<int>{0, 4}));
    // Overflow never wraps.
    t = MakeText("aaa bbb ccc", {10, 400});
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(Starts(t->Layout()), (std::vector<int>{0}));
}

TEST_F(TextLayoutTest, LinesStackDownwardsByLineHeightAndSpacing) {
    Text* t = MakeText("a\nb\nc");
    const TextLayout& l = t->Layout();
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(Starts(l), (std::vector<int>{0, 2, 4}));
    // Kept as a plain number, since the layout is computed again once lineSpacing changes.
    const float h = l.lines[0].height;
    EXPECT_GT(h, 40.0f);
    EXPECT_FLOAT_EQ(l.lines[0].topY, 200.0f);  // upper alignment: the rectangle's top
    EXPECT_FLOAT_EQ(l.lines[1].topY, 200.0f - h);
    t->lineSpacing = 2;
    EXPECT_FLOAT_EQ(t->Layout().lines[1].height, 2 * h);
    EXPECT_FLOAT_EQ(t->Layout().lines[2].topY, 200.0f - 4 * h);
}

TEST_F(TextLayoutTest, VerticalTruncateDropsLinesThatDoNotFit) {
    // Capturing starts before the text exists, because its first layout, in a height of 10, is
    // already too low for a line and counts towards the single warning expected at the end.
    LogCapture log;
    Text* t = MakeText("a\nb\nc", {400, 10});
    const float h = t->Layout().lines[0].height;
    // One unit more than two lines, so rounding cannot drop the second while the third still has
    // no room.
    t->Rect()->sizeDelta = {400, 2 * h + 1};
    EXPECT_EQ(t->Layout().visibleLineCount, 2);
    const auto& v = t->Vertices();
    ASSERT_EQ(v.size(), 4u * 5);
    EXPECT_GT(QuadArea(v, 2), 0.0f);
    EXPECT_EQ(QuadArea(v, 4), 0.0f);  // 'c' is cut off but keeps its quad
    t->verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_GT(QuadArea(t->Vertices(), 4), 0.0f);

    // Too low for a single line (as it was at first): nothing shows, and the text says so once.
    t->verticalOverflow = VerticalWrapMode::Truncate;
    t->Rect()->sizeDelta = {400, h / 2};
    EXPECT_EQ(t->Layout().visibleLineCount, 0);
    // A different height makes the text lay itself out again while still too low, so a warning
    // repeated per layout would show up in the count.
    t->Rect()->sizeDelta = {400, h / 3};
    EXPECT_EQ(t->Layout().visibleLineCount, 0);
    size_t warnings = 0;
    for (const auto& line : log.Lines()) warnings += line.text.find("too low") != std::string::npos;
    EXPECT_EQ(warnings, 1u);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheRectangle) {
    struct Case {
        TextAnchor anchor;
        float expectLeft;  // fraction of the free width left of the line
        int band;          // 0 top, 1 middle, 2 bottom
    } cases[] = {{TextAnchor::UpperLeft, 0, 0},   {TextAnchor::MiddleCenter, 0.5f, 1},
                 {TextAnchor::LowerRight, 1, 2},  {TextAnchor::UpperCenter, 0.5f, 0},
                 {TextAnchor::MiddleRight, 1, 1}, {TextAnchor::LowerLeft, 0, 2}};
    const float lineWidth = WidthOf("Hello");
    for (const Case& c : cases) {
        Text* t = MakeText("Hello", {600, 300});
        t->alignment = c.anchor;
        const TextLine& line = t->Layout().lines.at(0);
        // The rectangle runs from 150 down to -150. A middle line is centred on 0, so its top is
        // half a line above that; a bottom line rests on -150, so its top is one line height
        // higher.
        const float top = c.band == 0 ? 150.0f : c.band == 1 ? line.height * 0.5f : -150.0f + line.height;
        EXPECT_NEAR(line.topY, top, 1.0f) << int(c.anchor);
        // The pen starts at the line's left edge; the first glyph's ink sits just right of it.
        const float left = -300.0f + (600.0f - lineWidth) * c.expectLeft;
        EXPECT_NEAR(t->Vertices()[0].position.x, left, 6.0f) << int(c.anchor);
    }
}

TEST_F(TextLayoutTest, RichTextStylesColourAndSize) {
    // Character indices include the tags: a is 0, the 17 characters of the colour tag put b at 18,
    // then 8 for its closing tag and 9 for the size tag put c at 36. The last closing tag brings
    // the total to 44.
    Text* t = MakeText("a<color=#FF000080>b</color><size=80>c</size>");
    t->color = Color(1, 1, 1, 0.5f);
    const auto& v = t->Vertices();
    ASSERT_EQ(v.size(), 4u * 44);
    EXPECT_EQ(v[0].color, Color(1, 1, 1, 0.5f));
    const size_t b = 18;
    EXPECT_FLOAT_EQ(v[b * 4].color.r, 1.0f);
    EXPECT_FLOAT_EQ(v[b * 4].color.g, 0.0f);
    // The tag's alpha is multiplied with the text's own rather than replacing it: 128 / 255 * 0.5
    // is about 0.251.
    EXPECT_NEAR(v[b * 4].color.a, 0.5f * 128 / 255, 1e-3);
    const size_t c = 36;
    // Upper left minus lower left corner gives the glyph height. Size 80 against the default 40
    // should double it, with some room because a and c are different letters.
    const float hA = v[0].position.y - v[3].position.y, hC = v[c * 4].position.y - v[c * 4 + 3].position.y;
    EXPECT_NEAR(hC / hA, 2.0f, 0.25f);
    // The largest size on a line sets its height, not the text's base size.
    EXPECT_GT(t->Layout().lines[0].height, 80.0f);
}

TEST_F(TextLayoutTest, CountsCodePointsOfUtf8) {
    Text* t = MakeText(
        "\xC3\xA9\xE2\x82\xAC"
        "x");  // e-acute, euro sign, x
    // Six bytes, of which two, three and one make up a character each.
    EXPECT_EQ(t->Layout().characterCount, 3);
    const auto& v = t->Vertices();
    ASSERT_EQ(v.size(), 12u);
    for (size_t q = 0; q < 3; ++q) EXPECT_GT(QuadArea(v, q), 0.0f);
}

TEST_F(TextLayoutTest, StableTextRendersNoGlyphsAgain) {
    Text* t = MakeText("Score 1,234");
    t->Vertices();
    // The baseline is taken after the first Vertices call, when the glyphs of this text have been
    // rendered. Repeats, a new colour and the same letters in another order must then leave the
    // count alone.
    const int64_t renders = Font::RenderCount();
    for (int i = 0; i < 5; ++i) t->Vertices();
    t->color = Color(1, 0, 0);
    t->Vertices();
    t->text = "Score 4,321";  // same letters, another layout
    t->Vertices();
    EXPECT_EQ(Font::RenderCount(), renders);
    t->text = "Zq";
    t->Vertices();
    EXPECT_GT(Font::RenderCount(), renders);
}

// Moves the corners in place by the same amount, so glyph sizes stay as they were.
class ShiftRight : public MeshEffect {
public:
    void ModifyMesh(std::vector<UIVertex>& quads) override {
        for (UIVertex& v : quads) v.position.x += 10;
    }
};

TEST_F(TextLayoutTest, MeshEffectsRewriteTheGeneratedVertices) {
    Text* t = MakeText("ab");
    const float x = t->Vertices()[0].position.x;
    t->gameObject().AddComponent<ShiftRight>();
    // Asks for the vertices to be built again, now with the effect attached.
    t->SetVerticesDirty();
    EXPECT_FLOAT_EQ(t->Vertices()[0].position.x, x + 10);
}

TEST_F(TextLayoutTest, GlyphsRenderAtTheScreenScaleButKeepTheirReferenceSize) {
    Text* t = MakeText("H", {800, 400}, 80);
    // A copy, so these values hold whatever the next Vertices call does to the text's own.
    const auto full = t->Vertices();
    t->SetScreenScale(0.5f);
    const auto& half = t->Vertices();
    const float h1 = full[0].position.y - full[3].position.y, h2 = half[0].position.y - half[3].position.y;
    EXPECT_NEAR(h2, h1, 3.0f);
    // The uv span times the texture height is the glyph's height in texels. At half the screen
    // scale it should be halved, while the quad in reference units keeps its size.
    const float texels1 = (full[3].uv.y - full[0].uv.y) * float(t->MainTexture()->Height());
    const float texels2 = (half[3].uv.y - half[0].uv.y) * float(t->MainTexture()->Height());
    EXPECT_NEAR(texels2, texels1 / 2, 2.0f);
}

TEST_F(TextLayoutTest, MissingFontFallsBackToTheDefault) {
    Text* t = MakeText("ok");
    t->font = "/no/such/folder/DejaVuSans-Bold.ttf";
    EXPECT_EQ(Font::Resolve(t->font), Font::Resolve(""));
    EXPECT_GT(QuadArea(t->Vertices(), 0), 0.0f);
}

}  // namespace
}  // namespace tess
