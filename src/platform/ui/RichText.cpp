/*
 * Turns UTF-8 label text into a list of code points, each flagged as visible or markup and
 * carrying the style in force at that point. Parse first decodes the whole string, then walks it
 * once, handing the text between '<' and the next '>' to ParseTag. A recognised tag changes the
 * list of open tags, from which StyleOf works out the style of the characters after it. Tag
 * characters stay in the result, so its indices match those of the decoded string.
 */
#include "platform/ui/RichText.h"

#include <charconv>
#include <cmath>

#include "platform/core/StdCompat.h"

namespace tess {

namespace {

enum class TagKind { Bold, Italic, Size, Color, Material };

// Only the field that belongs to kind has a meaning; a closing tag fills in kind alone.
struct OpenTag {
    TagKind kind;
    int size = 0;
    Color color;
    int material = 0;
};

std::string Narrow(const std::u32string& s, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        if (s[i] > 0x7f) return {};  // tags are ASCII; anything else cannot match
        out.push_back(char(s[i]));
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Removes one pair of matching quotes, so size="20" reads like size=20. A lone or mismatched quote
// stays on and makes the value invalid.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool ParseInt(std::string_view v, int& out) {
    v = Unquote(v);
    if (v.empty()) return false;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole value must be used up: "12px" stops after the 12 and is refused, as is a number
    // too large for int.
    return ec == std::errc() && end == v.data() + v.size();
}

bool ParseSize(std::string_view v, int& out) {
    v = Unquote(v);
    float f = 0;
    auto [end, ec] = FromChars(v.data(), v.data() + v.size(), f);
    // Writing the test as !(f > 0) also refuses NaN, and the upper limit keeps infinity and huge
    // values away from the rounding below.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !(f > 0) || f > 10000) return false;
    out = int(std::lround(f));
    // Rounding can still give 0, as for 0.4, and a size of 0 would mean the text's own size in
    // TextStyle. 12.5 becomes 13.
    return out > 0;
}

// Recognises the tag text between '<' and '>'. Returns false when it is not a supported tag.
bool ParseTag(const std::string& body, bool& closing, OpenTag& tag) {
    closing = !body.empty() && body[0] == '/';
    if (closing) {
        const std::string_view name = std::string_view(body).substr(1);
        if (name == "b")
            tag.kind = TagKind::Bold;
        else if (name == "i")
            tag.kind = TagKind::Italic;
        else if (name == "size")
            tag.kind = TagKind::Size;
        else if (name == "color")
            tag.kind = TagKind::Color;
        else if (name == "material")
            tag.kind = TagKind::Material;
        else
            return false;
        return true;
    }
    if (body == "b") {
        tag.kind = TagKind::Bold;
        return true;
    }
    if (body == "i") {
        tag.kind = TagKind::Italic;
        return true;
    }
    const size_t eq = body.find('=');
    // Only b and i work without a value, so a bare <size> is refused here and stays text.
    if (eq == std::string::npos) return false;
    const std::string_view name = std::string_view(body).substr(0, eq),
                           value = std::string_view(body).substr(eq + 1);
    if (name == "size") {
        tag.kind = TagKind::Size;
        return ParseSize(value, tag.size);
    }
    if (name == "color") {
        tag.kind = TagKind::Color;
        return RichText::ParseColor(Unquote(value), tag.color);
    }
    if (name == "material") {
        tag.kind = TagKind::Material;
        return ParseInt(value, tag.material);
    }
    return false;
}

// Applies the open tags from oldest to newest, so the innermost size, color or material wins.
// Starting from a default style means a removed tag needs no undo: with sizes 20 and 30 open the
// result is 30, and once the 30 is closed it is 20 again.
TextStyle StyleOf(const std::vector<OpenTag>& open) {
    TextStyle s;
    for (const OpenTag& t : open) {
        switch (t.kind) {
            case TagKind::Bold:
                s.bold = true;
                break;
            case TagKind::Italic:
                s.italic = true;
                break;
            case TagKind::Size:
                s.size = t.size;
                break;
            case TagKind::Color:
                s.hasColor = true;
                s.color = t.color;
                break;
            case TagKind::Material:
                s.material = t.material;
                break;
        }
    }
    return s;
}

}  // namespace

// The lead byte gives the length and the top bits, and each following byte adds six more: C3 A9
// starts with 3, and 3 * 64 + 0x29 gives U+00E9.
void RichText::DecodeUtf8(std::string_view utf8, std::u32string& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        int len = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            len = 2;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            len = 3;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            len = 4;
            cp = c & 0x07;
        }
        // Testing the length first keeps a sequence cut off at the end of the input from being
        // read past it. A len of 0 marks a byte that cannot start a character.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid too.
        static constexpr char32_t MinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80, for example, decodes to 0, below the two-byte minimum of 0x80.
        if (ok && (cp < MinForLength[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) ok = false;
        if (!ok) {
            out.push_back(0xfffd);
            // Moving on by a single byte lets the next one be tried as a lead byte, so a valid
            // character right after a broken one survives.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(len);
    }
}

std::u32string RichText::DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    DecodeUtf8(utf8, out);
    return out;
}

size_t RichText::CodePointCount(std::string_view utf8) {
    return DecodeUtf8(utf8).size();
}

void RichText::Parse(std::string_view utf8, bool richText, RichChars& out) {
    // Kept between calls: a text laid out again (a score counting up) decodes with no heap call.
    thread_local std::u32string text;
    thread_local std::vector<OpenTag> open;
    if (text.capacity() < 256) text.reserve(256);
    DecodeUtf8(utf8, text);
    // Tags left unclosed by the previous text on this thread must not carry over into this one.
    open.clear();
    out.assign(text.size(), RichChar{});
    TextStyle style;
    for (size_t i = 0; i < text.size();) {
        if (richText && text[i] == U'<') {
            const size_t close = text.find(U'>', i + 1);
            bool closing = false;
            OpenTag tag{};
            if (close != std::u32string::npos && ParseTag(Narrow(text, i + 1, close), closing, tag)) {
                if (closing) {
                    // Searches back from the newest tag. In <b><i></b> this removes the bold and
                    // leaves the italic open.
                    for (size_t k = open.size(); k-- > 0;)
                        if (open[k].kind == tag.kind) {
                            open.erase(open.begin() + long(k));
                            break;
                        }
                } else {
                    open.push_back(tag);
                }
                // The tag's own characters keep the style from before it; the new style starts at
                // close + 1.
                for (size_t k = i; k <= close; ++k) out[k] = {text[k], true, style};
                style = StyleOf(open);
                i = close + 1;
                continue;
            }
        }
        // When a '<' opens no valid tag, only that one character becomes text, so in "<<b>" the
        // second '<' still starts a bold tag.
        out[i] = {text[i], false, style};
        ++i;
    }
}

std::vector<RichChar> RichText::Parse(std::string_view utf8, bool richText) {
    RichChars out;
    Parse(utf8, richText, out);
    return std::vector<RichChar>(out.begin(), out.end());
}

// Writes out only on success. Hex digits may be in either case, while names must match the
// lower-case table exactly.
bool RichText::ParseColor(std::string_view value, Color& out) {
    if (!value.empty() && value[0] == '#') {
        const std::string_view hex = value.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return false;
        // Alpha starts at 255, so a six-digit value is opaque: #FF8000 fills in 255, 128, 0 and
        // leaves the last entry alone.
        int bytes[4] = {0, 0, 0, 255};
        for (size_t k = 0; k < hex.size() / 2; ++k) {
            const int hi = HexDigit(hex[2 * k]), lo = HexDigit(hex[2 * k + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes[k] = hi * 16 + lo;
        }
        out = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
        return true;
    }
    struct Named {
        std::string_view name;
        uint32_t rgb;
    };
    static constexpr Named Names[] = {
        {"aqua", 0x00ffff},   {"black", 0x000000},     {"blue", 0x0000ff},    {"brown", 0xa52a2a},
        {"cyan", 0x00ffff},   {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},
        {"grey", 0x808080},   {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},    {"magenta", 0xff00ff},
        {"maroon", 0x800000}, {"navy", 0x000080},      {"olive", 0x808000},   {"orange", 0xffa500},
        {"purple", 0x800080}, {"red", 0xff0000},       {"silver", 0xc0c0c0},  {"teal", 0x008080},
        {"white", 0xffffff},  {"yellow", 0xffff00},
    };
    for (const Named& n : Names)
        if (n.name == value) {
            out = Color::Hex(n.rgb);
            return true;
        }
    return false;
}

}  // namespace tess
