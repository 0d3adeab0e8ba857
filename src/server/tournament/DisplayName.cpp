/*
 * Checks a proposed display name and returns the first problem found, as a message for the player.
 * The bytes are decoded to code points first, and the character rules then work on those, not on
 * bytes. Nothing is trimmed or normalised: a name is accepted as it stands or refused.
 */
#include "server/tournament/DisplayName.h"

#include <cstdint>
#include <vector>

namespace tess::server {

namespace {

// Decodes strict UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool Decode(std::string_view s, std::vector<uint32_t>& out) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t n;
        // The lead byte's high bits give the sequence length n, and its remaining bits start the
        // code point: C3 A9 starts with 3, then (3 << 6) | 0x29 gives U+00E9.
        if (b < 0x80) { cp = b; n = 1; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; n = 2; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; n = 3; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; n = 4; }
        else return false;
        // Checked before the continuation bytes are read, so a sequence cut off at the end is
        // refused and not read past.
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Indexed by n: the smallest code point that needs that many bytes. C0 80 decodes to 0
        // with n = 2, below 0x80, so it is refused as overlong.
        static constexpr uint32_t Min[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < Min[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += n;
    }
    return true;
}

bool Refused(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return true;       // control characters
    if (cp == 0xAD || cp == 0x34F || cp == 0x61C || cp == 0x115F || cp == 0x1160 || cp == 0x17B4 || cp == 0x17B5 ||
        cp == 0x180E || cp == 0x3164 || cp == 0xFFA0)
        return true;                                               // invisible or filler characters
    if (cp >= 0x200B && cp <= 0x200F) return true;                 // zero-width, direction marks
    if (cp >= 0x2028 && cp <= 0x202E) return true;                 // line/paragraph separators, bidi embeddings
    if (cp >= 0x2060 && cp <= 0x206F) return true;                 // word joiner, bidi isolates, invisible operators
    if (cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF)) return true;  // byte order mark, specials
    if (cp >= 0xFE00 && cp <= 0xFE0F) return true;                 // variation selectors
    if (cp >= 0xE0000 && cp <= 0xE0FFF) return true;               // tags, variation selectors supplement
    if ((cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000) return true;  // private use
    return false;
}

bool IsSpace(uint32_t cp) { return cp == ' ' || cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x3000 || cp == 0x205F; }

}  // namespace

std::optional<std::string> DisplayName::Problem(std::string_view name) {
    // A code point takes at most 4 bytes, so more than 96 bytes cannot be 24 characters; long
    // input is refused before any decoding.
    if (name.size() > MaxCharacters * 4) return "the name is too long (at most 24 characters)";
    std::vector<uint32_t> cps;
    if (!Decode(name, cps)) return "the name is not valid UTF-8";
    if (cps.empty()) return "the name is empty";
    if (cps.size() > MaxCharacters) return "the name is too long (at most 24 characters)";
    size_t visible = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (Refused(cps[i])) return "the name holds a character that cannot be shown";
        if (IsSpace(cps[i])) {
            if (cps[i] != ' ') return "the name holds a space other than a plain one";
            if (i == 0 || i + 1 == cps.size()) return "the name starts or ends with a space";
            // The index cannot be 0 here, as the line before has returned for a leading space.
            if (cps[i - 1] == ' ') return "the name holds two spaces in a row";
        } else if (!(cps[i] >= 0x0300 && cps[i] <= 0x036F)) {
            // Combining marks count towards the 24 but not as visible: e followed by U+0301 uses
            // two characters and adds one here. A name made only of such marks is refused below.
            ++visible;
        }
    }
    if (visible == 0) return "the name has nothing to show";
    return std::nullopt;
}

}  // namespace tess::server
