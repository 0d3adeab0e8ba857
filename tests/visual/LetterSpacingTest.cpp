/*
 * Checks how far LetterSpacing moves each character by comparing a text's vertices before and
 * after the effect. Shifts reduces the two meshes to one sideways distance per character quad, and
 * ExpectShifts compares those with values worked out by hand. A line's alignment decides which
 * part of it stays in place, and lines are spaced separately. Tags and line breaks have quads too,
 * so they take up positions in the expected lists. The baseline must be read before the effect is
 * added or while it is off.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "VisualFixture.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "visual/LetterSpacing.h"

namespace tess::test {
namespace {

class LetterSpacingTest : public VisualFixture {
protected:
    // Spacing 10 at font size 20 moves each character by 2 reference pixels.
    static constexpr int FontSize = 20;
    // Spacing counts in hundredths of the font size: 10 * 20 / 100 = 2 pixels.
    static constexpr float Spacing = 10;

    // The default box is large, so short strings do not wrap unless they contain a break; the
    // wrapping test passes its own narrow size.
    Text* Make(const std::string& s, TextAnchor alignment, Vec2 size = {800, 400}) {
        Text* t = MakeText(s, size, FontSize);
        t->alignment = alignment;
        return t;
    }
    LetterSpacing* AddSpacing(Text* t, float spacing = Spacing, bool rich = false) {
        auto* effect = t->gameObject().AddComponent<LetterSpacing>();
        effect->useRichText = rich;
        effect->SetSpacing(spacing);
        return effect;
    }
    // Horizontal shift of every character's quad, after against before; the quad must move as a whole
    // and only sideways.
    static std::vector<float> Shifts(const std::vector<UIVertex>& before,
                                     const std::vector<UIVertex>& after) {
        // A size mismatch is reported but does not stop the helper, so the loop is bounded by both
        // meshes and ignores an incomplete last quad.
        EXPECT_EQ(before.size(), after.size());
        std::vector<float> shifts;
        for (size_t q = 0; q * 4 + 3 < before.size() && q * 4 + 3 < after.size(); ++q) {
            const float dx = after[q * 4].position.x - before[q * 4].position.x;
            for (size_t k = 0; k < 4; ++k) {
                EXPECT_NEAR(after[q * 4 + k].position.x - before[q * 4 + k].position.x, dx, 1e-3) << q;
                EXPECT_EQ(after[q * 4 + k].position.y, before[q * 4 + k].position.y) << q;
            }
            shifts.push_back(dx);
        }
        return shifts;
    }
    static void ExpectShifts(const std::vector<float>& actual, const std::vector<float>& expected,
                             const std::string& what) {
        // The fatal check ends this helper alone, before it can index past the shorter list; the
        // calling test carries on.
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-3) << what << " #" << i;
    }
    std::vector<float> Run(const std::string& s, TextAnchor alignment, bool rich = false,
                           Vec2 size = {800, 400}) {
        Text* t = Make(s, alignment, size);
        // The vertices are copied, so the rebuild after AddSpacing cannot change the baseline.
        const std::vector<UIVertex> before = t->Vertices();
        AddSpacing(t, Spacing, rich);
        return Shifts(before, t->Vertices());
    }
};

// Four letters have three gaps of 2 pixels, so the line grows by 6. Left alignment keeps the first
// letter, right alignment moves it by -6, and centring by half, -3. The umlaut's literal is split
// because b and c are hex digits and would otherwise be read as part of the escape.
TEST_F(LetterSpacingTest, LinesWidenAboutTheirAlignment) {
    struct Case {
        TextAnchor alignment;
        std::vector<float> shifts;
    };
    const Case cases[] = {
        {TextAnchor::MiddleCenter, {-3, -1, 1, 3}}, {TextAnchor::UpperCenter, {-3, -1, 1, 3}},
        {TextAnchor::UpperLeft, {0, 2, 4, 6}},      {TextAnchor::LowerLeft, {0, 2, 4, 6}},
        {TextAnchor::MiddleRight, {-6, -4, -2, 0}},
    };
    for (const Case& c : cases) ExpectShifts(Run("abcd", c.alignment), c.shifts, "abcd");
    // Characters are code points: a two-byte letter is one glyph.
    ExpectShifts(Run("\xc3\xa4"
                     "bc",
                     TextAnchor::MiddleCenter),
                 {-2, 0, 2}, "umlaut");
}

TEST_F(LetterSpacingTest, NegativeSpacingNarrows) {
    Text* t = Make("abc", TextAnchor::UpperLeft);
    const std::vector<UIVertex> before = t->Vertices();
    // The step is -25 * 20 / 100 = -5, so letters overlap more with distance from the fixed left
    // edge.
    AddSpacing(t, -25);  // -5 pixels per character
    ExpectShifts(Shifts(before, t->Vertices()), {0, -5, -10}, "narrowed");
}

TEST_F(LetterSpacingTest, ZeroSpacingLeavesEveryVertex) {
    Text* t = Make("<b>ab</b> cd\nef gh", TextAnchor::MiddleCenter);
    const std::vector<UIVertex> before = t->Vertices();
    AddSpacing(t, 0, true);
    // Forces a rebuild with the effect in place, so the comparison is not made against a mesh kept
    // from before.
    t->SetVerticesDirty();
    const std::vector<UIVertex>& after = t->Vertices();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].position, before[i].position) << i;
}

// The expected lists have six entries each because a break fills a position of its own. It must
// not count as a letter either, or the right-aligned "ab" would start at -4 instead of -2.
TEST_F(LetterSpacingTest, EachLineStartsAgainAndLineBreaksStayPut) {
    // Explicit break: "ab" (offset 2) and "cde" (offset 4), right-aligned; the break is not moved.
    ExpectShifts(Run("ab\ncde", TextAnchor::UpperRight), {-2, 0, 0, -4, -2, 0}, "explicit");
    // An empty line in between counts only its break.
    ExpectShifts(Run("ab\n\ncd", TextAnchor::UpperLeft), {0, 2, 0, 0, 0, 2}, "empty line");
}

TEST_F(LetterSpacingTest, WrappedLinesAreSpacedOnTheirOwn) {
    // The two spare pixels let "aaaa" fit while "bb" still wraps. Spacing then widens the first
    // line by 6, more than the spare room, yet the expected shifts keep the same two lines.
    const float width = WidthOf("aaaa", FontSize) + 2;  // "aaaa bb" wraps after the space
    Text* t = Make("aaaa bb", TextAnchor::MiddleCenter, {width, 200});
    // Confirms the wrap before measuring: the second line must begin at character 5, just after
    // the space at 4. With another break position the shifts below would mean nothing.
    ASSERT_EQ(t->Layout().lines.size(), 2u);
    ASSERT_EQ(t->Layout().lines[1].startCharIdx, 5);
    const std::vector<UIVertex> before = t->Vertices();
    AddSpacing(t);
    // "aaaa" centred (offset 3), the space at the wrap untouched, "bb" centred on its own (offset 1).
    ExpectShifts(Shifts(before, t->Vertices()), {-3, -1, 1, 3, 0, -1, 1}, "wrapped");
}

// count zeros with the given shifts at the given characters.
std::vector<float> Sparse(size_t count, std::initializer_list<std::pair<size_t, float>> moved) {
    // Indices are unchecked and must be below count; if one is given twice, the last shift wins.
    std::vector<float> v(count, 0.0f);
    for (auto [i, shift] : moved) v[i] = shift;
    return v;
}

// Tags are skipped only if both the effect and the text have rich text on; with either off, their
// characters are spaced like letters. Positions count all characters: in "<b>ab</b>" the letters
// are 3 and 4, so b alone moves by 2, and in the last case c is number 13, after the first line,
// its break and the opening tag.
TEST_F(LetterSpacingTest, RichModeSkipsTags) {
    struct Case {
        const char* text;
        TextAnchor alignment;
        bool useRichText, textRichText;
        std::vector<float> shifts;
    };
    // Nine visible characters from the left edge, each 2 pixels further than the one before, up to
    // 8 * 2 = 16.
    const std::vector<float> everyCharacter{0, 2, 4, 6, 8, 10, 12, 14, 16};
    const Case cases[] = {
        // The letters move by 0 and one letter offset; the tags' characters stay.
        {"<b>ab</b>", TextAnchor::UpperLeft, true, true, Sparse(9, {{4, 2}})},
        {"<b>ab</b>", TextAnchor::UpperLeft, false, true, everyCharacter},
        {"<b>ab</b>", TextAnchor::UpperLeft, true, false, everyCharacter},  // the text shows its tags
        // Tags with values: the line is centred on its two letters (offset 1).
        {"<color=#ff0000>ab</color>", TextAnchor::UpperCenter, true, true, Sparse(25, {{15, -1}, {16, 1}})},
        {"x<size=30>y</size>", TextAnchor::UpperRight, true, true, Sparse(18, {{0, -2}})},
        {"<i>a</i>\n<b>bc</b>", TextAnchor::UpperLeft, true, true, Sparse(18, {{13, 2}})},
    };
    for (const Case& c : cases) {
        Text* t = Make(c.text, c.alignment);
        t->richText = c.textRichText;
        // Read after richText is set, since that flag changes the glyphs and the baseline has to
        // show the same ones.
        const std::vector<UIVertex> before = t->Vertices();
        AddSpacing(t, Spacing, c.useRichText);
        ExpectShifts(Shifts(before, t->Vertices()), c.shifts, c.text);
        engine.Destroy(&t->gameObject());
    }
}

TEST_F(LetterSpacingTest, ShiftingStopsWhereTheVerticesEnd) {
    Text* t = Make("abcd", TextAnchor::UpperLeft);
    LetterSpacing* effect = AddSpacing(t);
    // Switched off while the stream is made, so that the input is unspaced and the direct call
    // below applies the shift once.
    effect->SetEnabled(false);
    std::vector<UIVertex> triangles = Graphic::ToTriangleStream(t->Vertices());
    // A triangle stream has six vertices per character, so 17 hold "a", "b" and part of "c".
    triangles.resize(6 * 2 + 5);  // "c" has only five of its six vertices
    const std::vector<UIVertex> before = triangles;
    effect->SetEnabled(true);
    effect->ModifyVertices(triangles);
    for (size_t i = 0; i < triangles.size(); ++i) {
        // "a" has offset 0 and "b" moves by 2. "c" would move by 4, but an incomplete character is
        // left alone as a whole instead of being torn apart.
        const float expected = i < 6 ? 0.0f : i < 12 ? 2.0f : 0.0f;
        EXPECT_NEAR(triangles[i].position.x - before[i].position.x, expected, 1e-4) << i;
    }
}

TEST_F(LetterSpacingTest, SwitchedOffItChangesNothing) {
    Text* t = Make("abcd", TextAnchor::UpperLeft);
    const std::vector<UIVertex> before = t->Vertices();
    LetterSpacing* effect = AddSpacing(t);
    effect->SetEnabled(false);
    ExpectShifts(Shifts(before, t->Vertices()), {0, 0, 0, 0}, "off");
    std::vector<UIVertex> triangles = Graphic::ToTriangleStream(before);
    effect->ModifyVertices(triangles);
    // Vertex 6 is the first one of "b", which moves by 2 when the effect is on. A vertex of "a"
    // would prove nothing, as its shift is 0 either way.
    EXPECT_EQ(triangles[6].position, Graphic::ToTriangleStream(before)[6].position);
    effect->SetEnabled(true);
    ExpectShifts(Shifts(before, t->Vertices()), {0, 2, 4, 6}, "on again");
}

TEST_F(LetterSpacingTest, WithoutATextItWarnsAndLeavesTheVertices) {
    // The capture must exist before the component does, so that a warning from any later step is
    // recorded.
    LogCapture log;
    GameObject* go = MakeUiObject("image", {100, 100});
    Image* image = go->AddComponent<Image>();
    const std::vector<UIVertex> before = image->Vertices();
    go->AddComponent<LetterSpacing>()->SetSpacing(50);
    const std::vector<UIVertex>& after = image->Vertices();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].position, before[i].position);
    EXPECT_TRUE(log.Contains("LetterSpacing: Missing Text component"));
}

TEST_F(LetterSpacingTest, OnlyANewSpacingRebuildsTheMesh) {
    Text* t = Make("abcd", TextAnchor::UpperLeft);
    auto* counter = t->gameObject().AddComponent<BuildCounter>();
    LetterSpacing* effect = AddSpacing(t, 10);
    // Builds the mesh once with the effect in place, so that the count taken next is a settled
    // baseline.
    t->Vertices();
    const int builds = counter->builds;
    effect->SetSpacing(10);
    t->Vertices();
    EXPECT_EQ(counter->builds, builds);
    EXPECT_EQ(effect->Spacing(), 10);

    // A copy at spacing 10, used as the reference for both changes below. Going to 20 adds 2
    // pixels per character, and going to 0 takes 2 away.
    const std::vector<UIVertex> wide = t->Vertices();
    effect->SetSpacing(20);
    const std::vector<float> shifts = Shifts(wide, t->Vertices());
    EXPECT_EQ(counter->builds, builds + 1);
    ExpectShifts(shifts, {0, 2, 4, 6}, "from 10 to 20");  // shifts never accumulate

    // Without SetSpacing nothing marks the mesh at once, so a frame has to pass before the
    // vertices are read.
    effect->m_spacing = 0;  // a plain field edit is picked up by the next frame
    Step();
    ExpectShifts(Shifts(wide, t->Vertices()), {0, -2, -4, -6}, "field edit");
}

}  // namespace
}  // namespace tess::test
