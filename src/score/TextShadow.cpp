#include "score/TextShadow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tess {

namespace {
constexpr size_t MinRoomVertices = 32 * 4;  // 32 characters' quads (markup tags count as characters)
}  // namespace

void TextShadow::ModifyMesh(std::vector<UIVertex>& quads) {
    if (quads.empty()) return;
    const bool outline = outlineWidth > 0 && outlineSteps > 0;
    const bool shadow = shadowOffset.x != 0 || shadowOffset.y != 0;
    if (!outline && !shadow) return;

    // In place, so a label whose list has the room (labels take one back from those gone) needs no heap
    // call: the text's own quads move to the end, the copies fill the room in front of them.
    const size_t n = quads.size();
    const size_t copies = size_t(outline ? outlineSteps : 0) + (shadow ? 1 : 0);
    // Room for the copies of a few characters more than now (a score that gains a digit in play),
    // taken the first time rather than each time the text grows.
    const size_t room = std::max(n, MinRoomVertices) * (copies + 1);
    if (quads.capacity() < room) quads.reserve(room);
    quads.resize(n * (copies + 1));
    std::copy(quads.begin(), quads.begin() + long(n), quads.begin() + long(n * copies));
    const UIVertex* source = quads.data() + n * copies;
    size_t at = 0;
    auto copy = [&](Vec2 offset, Color color) {
        for (size_t i = 0; i < n; ++i) {
            UIVertex c = source[i];
            c.position.x += offset.x;
            c.position.y += offset.y;
            c.color = color.WithAlpha(color.a * source[i].color.a);
            quads[at++] = c;
        }
    };
    if (shadow) copy(shadowOffset, shadowColor);
    for (int i = 0; outline && i < outlineSteps; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / float(outlineSteps);
        copy({outlineWidth * std::cos(angle), outlineWidth * std::sin(angle)}, outlineColor);
    }
}

}  // namespace tess
