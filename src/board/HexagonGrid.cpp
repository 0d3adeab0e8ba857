#include "board/HexagonGrid.h"

#include "board/SpotView.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"

namespace tess {

Vec2 HexagonGrid::GetPosition(int column, int row) const {
    const float x = size * 3.0f * 0.5f * static_cast<float>(column);
    const float y = (static_cast<float>(column & 1) * 0.5f + static_cast<float>(row)) * (size * 1.7320508f);
    return {x, y};
}

void HexagonGrid::Awake() {
    if (columns <= 0 || rows <= 0) return;
    const Vec2 last = GetPosition(columns - 1, rows - 1);
    const Vec2 first = GetPosition(0, 0);
    Vec2 extent{};
    if (auto* rect = gameObject().GetComponent<RectTransform>()) extent = rect->Size();
    // Centres the span from the first cell centre to the last one in the board rectangle.
    const Vec2 offset{(first.x + (extent.x - last.x)) * 0.5f, (first.y + (extent.y - last.y)) * 0.5f};
    const size_t needed = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    // A short list would otherwise read past its end; place what there is and say so.
    if (items.size() < needed)
        Log::Error("hexagon grid: " + std::to_string(items.size()) + " items for " + std::to_string(needed) +
                   " cells");
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const size_t index =
                static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
            if (index >= items.size() || !items[index]) continue;
            RectTransform* item = items[index];
            const Vec2 p = GetPosition(c, r);
            item->SetAnchoredPosition({p.x + offset.x, -p.y - offset.y});
            if (auto* spot = item->gameObject().GetComponent<SpotView>())
                spot->position = Vec2(static_cast<float>(c), static_cast<float>(r));
        }
}

}  // namespace tess
