#pragma once

#include <string>
#include <vector>

#include "platform/ui/Graphic.h"

namespace tess {

// Widens or narrows the gaps between the characters of the text on the same object, line by line,
// keeping each line anchored by the text's horizontal alignment. With useRichText (and rich text on the
// text itself) markup tags are not counted as characters and stay where they are.
class LetterSpacing : public MeshEffect {
public:
    static constexpr const char* SupportedTagRegexPattersn =
        "<b>|</b>|<i>|</i>|<size=.*?>|</size>|<color=.*?>|</color>|<material=.*?>|</material>";

    bool useRichText = false;
    float m_spacing = 0;  // hundredths of the font size; negative narrows

    float Spacing() const { return m_spacing; }
    // A new value rebuilds the text's mesh; the current value changes nothing.
    void SetSpacing(float value);

    void ModifyMesh(std::vector<UIVertex>& quads) override;
    // Shifts a triangle list (6 vertices per character of the text string, in order).
    void ModifyVertices(std::vector<UIVertex>& verts);

    // Field edits and switching the effect on or off rebuild the text's mesh.
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct TagMatch {
        size_t start = 0, length = 0;  // in characters (code points) of the line
    };
    // The supported tags in line, left to right; lineLengthWithoutTags is the line's length without them.
    static std::vector<TagMatch> GetRegexMatchedTagCollection(const std::u32string& line,
                                                              size_t& lineLengthWithoutTags);
    void RequestRebuild();

    float appliedSpacing_ = 0;
    bool appliedRich_ = false;
    bool applied_ = false;
};

}  // namespace tess
