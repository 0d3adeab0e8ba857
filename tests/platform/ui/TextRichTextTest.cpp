/*
 * Checks the parser that turns tagged text into one entry per character, each with a style and a
 * flag for markup. Helpers reduce the parsed entries to short strings, so a table row can state
 * which characters remain visible and which are bold or italic. Further tests cover tag values,
 * nesting and the decoding of UTF-8, on which the entry count depends.
 */
#include <gtest/gtest.h>

#include "platform/ui/RichText.h"

namespace tess {
namespace {

// A code point beyond ASCII becomes one question mark, which keeps the result at one char per
// visible entry.
std::string Visible(const std::vector<RichChar>& chars) {
    std::string s;
    for (const RichChar& c : chars)
        if (!c.markup) s.push_back(c.code < 0x80 ? char(c.code) : '?');
    return s;
}

// The member pointer picks the flag to print. Markup is skipped as in Visible, so digit n belongs
// to visible character n.
std::string Mask(const std::vector<RichChar>& chars, bool TextStyle::*flag) {
    std::string s;
    for (const RichChar& c : chars)
        if (!c.markup) s.push_back(c.style.*flag ? '1' : '0');
    return s;
}

TEST(RichTextTest, ParsesTagsNestingAndWhatStaysText) {
    // Tag names are case sensitive, and an unknown name or malformed value leaves the whole tag as
    // text. In the second row b is inside both tags, so bold reads 1110 for abcd and italic 0100.
    struct Case {
        const char* input;
        const char* visible;
        const char* bold;
        const char* italic;
    } cases[] = {
        {"<b>Hi</b>", "Hi", "11", "00"},
        {"<b>a<i>b</i>c</b>d", "abcd", "1110", "0100"},
        {"<b><i>x</b>y</i>z", "xyz", "100", "110"},  // closes in any order
        {"<b>ab", "ab", "11", "00"},                 // unclosed: to the end
        {"a</b>b", "ab", "00", "00"},                // nothing to close: dropped
        {"<u>x</u>", "<u>x</u>", "00000000", "00000000"},
        {"<B>x</B>", "<B>x</B>", "00000000", "00000000"},
        {"<size=big>x", "<size=big>x", "00000000000", "00000000000"},
        {"<color=#12>x", "<color=#12>x", "000000000000", "000000000000"},
        {"a<b", "a<b", "000", "000"},
        {"<material=2>m</material>", "m", "0", "0"},
        {"1 < 2 <b>3</b>", "1 < 2 3", "0000001", "0000000"},
    };
    for (const Case& c : cases) {
        const auto chars = RichText::Parse(c.input);
        // Consumed tags keep their entries, so for these ASCII inputs an index into the result is
        // also an index into the input.
        EXPECT_EQ(chars.size(), std::string(c.input).size()) << c.input;
        EXPECT_EQ(Visible(chars), c.visible) << c.input;
        EXPECT_EQ(Mask(chars, &TextStyle::bold), c.bold) << c.input;
        EXPECT_EQ(Mask(chars, &TextStyle::italic), c.italic) << c.input;
    }
}

TEST(RichTextTest, PlainModeKeepsEveryCharacterAsText) {
    const auto chars = RichText::Parse("<b>x</b>", false);
    EXPECT_EQ(Visible(chars), "<b>x</b>");
}

TEST(RichTextTest, SizeColourAndMaterialValues) {
    const auto chars = RichText::Parse(
        "<size=60>a</size><color=#FF000080>b</color><color=yellow>c</color>"
        "<material=3>d</material>e");
    // These point into chars, which must therefore stay alive and unchanged while they are used.
    std::vector<const RichChar*> v;
    for (const RichChar& c : chars)
        if (!c.markup) v.push_back(&c);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0]->style.size, 60);
    // Without a tag the size is 0 and the material -1, so both values mean that the text's own
    // setting is not overridden.
    EXPECT_EQ(v[1]->style.size, 0);
    EXPECT_TRUE(v[1]->style.hasColor);
    EXPECT_EQ(v[1]->style.color, Color(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(v[2]->style.color, Color::Hex(0xffff00));
    EXPECT_FALSE(v[3]->style.hasColor);
    EXPECT_EQ(v[3]->style.material, 3);
    EXPECT_EQ(v[4]->style.material, -1);

    // The inner colour wins while open, the outer one returns after it.
    const auto nested = RichText::Parse("<color=red>a<color=blue>b</color>c</color>");
    std::vector<Color> colors;
    for (const RichChar& c : nested)
        if (!c.markup) colors.push_back(c.style.color);
    EXPECT_EQ(colors, (std::vector<Color>{Color::Hex(0xff0000), Color::Hex(0x0000ff), Color::Hex(0xff0000)}));
}

TEST(RichTextTest, DecodesUtf8ByCodePointAndReplacesInvalidBytes) {
    // Invalid input yields one replacement character per bad byte: the overlong pair gives two and
    // the encoded surrogate three. Decoding then resumes at the next byte, as the x after the
    // first bad byte shows.
    struct Case {
        std::string input;
        std::u32string expected;
    } cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9", U"\u00e9"},
        {"\xE2\x82\xAC!", U"\u20ac!"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xFFx", U"\ufffdx"},
        {"\xC3", U"\ufffd"},                      // cut short
        {"\xC0\xAF", U"\ufffd\ufffd"},            // overlong
        {"\xED\xA0\x80", U"\ufffd\ufffd\ufffd"},  // surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(RichText::DecodeUtf8(c.input), c.expected);
    // Nine bytes but eight entries: three for the opening tag, one for the two-byte letter and
    // four for the closing tag.
    EXPECT_EQ(RichText::Parse("<b>\xC3\xA9</b>").size(), 8u);
}

}  // namespace
}  // namespace tess
