/*
 * Checks that centred captions wrap without shifting their lines. Each caption is laid out once as
 * a whole, then each of its lines is set again as a text of its own with the same width and size.
 * The ink of both must cover the same horizontal span, which holds only if the space left at a
 * line break does not count towards the centring. Comparing two layouts avoids any fixed font
 * metrics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

// The screens' captions are centred and wrap: every wrapped line must sit where the same words would
// sit alone on the line.
class CaptionLayoutTest : public EngineFixture {
protected:
    Canvas* canvas = Canvas::Create(engine, "canvas");

    // The wrapped caption and its single lines are both built here, so they share centre,
    // alignment and width and differ in the words alone.
    Text* Caption(const std::string& s, float width, int fontSize) {
        GameObject* go = engine.CreateObject("caption", &canvas->gameObject());
        go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {width, 600}, {0, 0});
        Text* t = go->AddComponent<Text>();
        t->text = s;
        t->fontSize = fontSize;
        t->alignment = TextAnchor::UpperCenter;
        return t;
    }
    // Left and right ink edges of the glyph quads of characters [from, to).
    static std::pair<float, float> Extent(const std::vector<UIVertex>& v, int from, int to) {
        // The limits start inverted, so the first glyph with area replaces both. A range without
        // such a glyph returns them unchanged.
        float left = 1e9f, right = -1e9f;
        for (int q = from; q < to; ++q) {
            // Corners 0 and 1 of a quad are its upper left and upper right.
            const float l = v[size_t(q) * 4].position.x, r = v[size_t(q) * 4 + 1].position.x;
            if (r - l <= 0) continue;  // spaces have no area
            left = std::min(left, l);
            right = std::max(right, r);
        }
        return {left, right};
    }
};

TEST_F(CaptionLayoutTest, WrappedLinesAreCentredLikeTheSameWordsOnTheirOwn) {
    struct Case {
        std::string text;
        float width;
        int fontSize;
    } cases[] = {
        {"Trash and shuffle show how many uses are left.", 840, 40},
        {"Fill a whole column or diagonal and it clears for points.", 840, 42},
        {"Your score so far is submitted to the tournament.", 560, 42},
        {"aaa aaa aaa", 170, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Text* wrapped = Caption(c.text, c.width, c.fontSize);
        // Layout and quads are copied, so they stay as they are while more captions are created in
        // the loop below.
        const TextLayout layout = wrapped->Layout();
        const std::vector<UIVertex> quads = wrapped->Vertices();
        // A caption that fits on one line would compare the text with itself and prove nothing
        // about wrapping.
        ASSERT_GE(layout.lines.size(), 2u);
        for (size_t l = 0; l < layout.lines.size(); ++l) {
            const int from = layout.lines[l].startCharIdx;
            // A line ends where the next begins, and the last one at the end of the text. These
            // captions are ASCII without tags, so character indices can cut the string directly.
            const int to = l + 1 < layout.lines.size() ? layout.lines[l + 1].startCharIdx : int(c.text.size());
            // Still holds the space at which the line was broken. It is removed next, as otherwise
            // the text set alone might be centred with it.
            std::string words = c.text.substr(size_t(from), size_t(to - from));
            while (!words.empty() && words.back() == ' ') words.pop_back();
            Text* alone = Caption(words, c.width, c.fontSize);
            ASSERT_EQ(alone->Layout().lines.size(), 1u) << words;
            const auto expected = Extent(alone->Vertices(), 0, int(words.size()));
            // The range may include the trailing space, which Extent passes over.
            const auto got = Extent(quads, from, to);
            EXPECT_NEAR(got.first, expected.first, 0.5f) << "line " << l << ": " << words;
            EXPECT_NEAR(got.second, expected.second, 0.5f) << "line " << l << ": " << words;
        }
    }
}

}  // namespace
}  // namespace tess::test
