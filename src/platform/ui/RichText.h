#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/SmallBlockPool.h"

namespace tess {

// The look of one character after the markup around it: <b>, <i>, <size=N>, <color=...>, <material=N>.
struct TextStyle {
    bool bold = false;
    bool italic = false;
    int size = 0;  // 0: the text's own font size
    bool hasColor = false;
    Color color = Color::White();
    int material = -1;  // accepted and kept, not drawn differently
};

// One character (code point) of a text string: a visible character, or part of a markup tag.
struct RichChar {
    char32_t code = 0;
    bool markup = false;
    TextStyle style;
};

// A text's characters, kept in the small-block pool: labels come and go during play.
using RichChars = PoolVector<RichChar>;

// The rich-text markup of labels. Tags nest and close in any order (a closing tag ends the innermost
// open tag of its kind; one with nothing to close is dropped); an open tag lasts to the end of the text.
// Tags are lower case. Anything that is not a supported tag with a valid value (<u>, <size=big>, a '<'
// without '>') stays text. Characters are code points: the i-th entry is the i-th character of the string.
class RichText {
public:
    // Invalid UTF-8 bytes become U+FFFD, one per byte, so every byte sequence decodes.
    static void DecodeUtf8(std::string_view utf8, std::u32string& out);
    static std::u32string DecodeUtf8(std::string_view utf8);
    static size_t CodePointCount(std::string_view utf8);

    // Fills out with one entry per character; with richText false every character is visible text.
    static void Parse(std::string_view utf8, bool richText, RichChars& out);
    static std::vector<RichChar> Parse(std::string_view utf8, bool richText = true);

    // "#RRGGBB", "#RRGGBBAA" or a colour name (red, blue, white, ...).
    static bool ParseColor(std::string_view value, Color& out);
};

}  // namespace tess
