#include "visual/LetterSpacing.h"

#include <regex>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace tess {

namespace {

// One byte per code point so that match positions are character positions. Tags are ASCII; anything
// else only has to match "any character" (and line separators not to).
std::string OneBytePerCharacter(const std::u32string& line) {
    std::string out;
    out.reserve(line.size());
    for (char32_t c : line) {
        if (c < 0x80)
            out.push_back(char(c));
        else
            out.push_back(c == 0x2028 || c == 0x2029 ? '\r' : '\x7f');
    }
    return out;
}

std::vector<std::u32string> SplitLines(const std::u32string& s) {
    std::vector<std::u32string> lines;
    size_t from = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == U'\n') {
            lines.push_back(s.substr(from, i - from));
            from = i + 1;
        }
    return lines;
}

}  // namespace

void LetterSpacing::SetSpacing(float value) {
    if (value == m_spacing) return;
    m_spacing = value;
    RequestRebuild();
}

void LetterSpacing::RequestRebuild() {
    if (Graphic* graphic = gameObject().GetComponent<Graphic>()) graphic->SetVerticesDirty();
}

void LetterSpacing::OnEnable() {
    RequestRebuild();
}

void LetterSpacing::OnDisable() {
    RequestRebuild();
}

void LetterSpacing::Update() {
    if (applied_ && (appliedSpacing_ != m_spacing || appliedRich_ != useRichText)) {
        applied_ = false;
        RequestRebuild();
    }
}

std::vector<LetterSpacing::TagMatch> LetterSpacing::GetRegexMatchedTagCollection(
    const std::u32string& line, size_t& lineLengthWithoutTags) {
    static const std::regex pattern(SupportedTagRegexPattersn);
    const std::string narrow = OneBytePerCharacter(line);
    std::vector<TagMatch> matches;
    size_t tagged = 0;
    for (auto it = std::sregex_iterator(narrow.begin(), narrow.end(), pattern); it != std::sregex_iterator();
         ++it) {
        matches.push_back({size_t(it->position()), size_t(it->length())});
        tagged += size_t(it->length());
    }
    lineLengthWithoutTags = line.size() - tagged;
    return matches;
}

void LetterSpacing::ModifyMesh(std::vector<UIVertex>& quads) {
    if (!IsActiveAndEnabled()) return;
    std::vector<UIVertex> triangles = Graphic::ToTriangleStream(quads);
    ModifyVertices(triangles);
    // Back to quads: triangles 0 1 2, 2 3 0 hold corners 0, 1, 2 and 3 at 0, 1, 2 and 4. Vertices past
    // the last whole quad are not in the triangle list and stay as they are.
    static constexpr size_t Corner[4] = {0, 1, 2, 4};
    for (size_t q = 0; q * 6 < triangles.size(); ++q)
        for (size_t k = 0; k < 4; ++k) quads[q * 4 + k] = triangles[q * 6 + Corner[k]];
}

void LetterSpacing::ModifyVertices(std::vector<UIVertex>& verts) {
    if (!IsActiveAndEnabled()) return;
    Text* text = gameObject().GetComponent<Text>();
    if (!text) {
        Log::Warning("LetterSpacing: Missing Text component");
        return;
    }
    applied_ = true;
    appliedSpacing_ = m_spacing;
    appliedRich_ = useRichText;

    // Wrapped lines become explicit ones: the character before each wrapped line (the space it wrapped
    // at) turns into a line break, so the string keeps its length and glyph indices stay aligned.
    std::u32string str = RichText::DecodeUtf8(text->text);
    const auto& layoutLines = text->Layout().lines;
    for (size_t l = layoutLines.size(); l-- > 1;) {
        const int start = layoutLines[l].startCharIdx;
        if (start >= 1 && size_t(start) <= str.size()) str[size_t(start) - 1] = U'\n';
    }

    const float letterOffset = m_spacing * float(text->fontSize) / 100.0f;
    const bool rich = useRichText && text->richText;
    const float alignmentFactor = Text::HorizontalFactor(text->alignment);

    size_t glyph = 0;
    for (const std::u32string& line : SplitLines(str)) {
        size_t length = line.size();
        std::vector<TagMatch> matches;
        if (rich) matches = GetRegexMatchedTagCollection(line, length);
        size_t nextMatch = 0;
        if (!line.empty()) {
            const float lineOffset = (float(length) - 1.0f) * letterOffset * alignmentFactor;
            float position = 0;
            for (size_t j = 0; j < line.size(); ++j) {
                if (nextMatch < matches.size() && matches[nextMatch].start == j) {
                    // A tag: its characters keep their place and do not count.
                    glyph += matches[nextMatch].length;
                    j += matches[nextMatch].length - 1;
                    ++nextMatch;
                    continue;
                }
                if (glyph * 6 + 5 >= verts.size()) return;  // cut off: the rest has no vertices
                const Vec3 shift{letterOffset * position - lineOffset, 0, 0};
                for (size_t v = glyph * 6; v < glyph * 6 + 6; ++v) verts[v].position += shift;
                ++glyph;
                ++position;
            }
        }
        ++glyph;  // the line break
    }
}

}  // namespace tess
