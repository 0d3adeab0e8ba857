/*
 * Turns shape weights into a weighted draw, either as an expanded list or as a count and lookup
 * that build no list.
 */
#include "board/ItemGroupConfig.h"

#include <algorithm>
#include <cstddef>

namespace tess {

std::vector<int> ItemGroupConfig::DrawList(const std::vector<ItemGroupConfig>& configs) {
    std::vector<int> list;
    for (std::size_t i = 0; i < configs.size(); ++i)
        for (int n = 0; n < configs[i].weight; ++n) list.push_back(static_cast<int>(i));
    return list;
}

int ItemGroupConfig::DrawCount(std::span<const ItemGroupConfig> configs) {
    int count = 0;
    // A negative weight counts as 0, just as it adds nothing in DrawList.
    for (const ItemGroupConfig& c : configs) count += std::max(0, c.weight);
    return count;
}

int ItemGroupConfig::DrawAt(std::span<const ItemGroupConfig> configs, int position) {
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const int w = std::max(0, configs[i].weight);
        // With weights 2, 0, 3, position 2 drops to 0, passes over the zero weight and gives shape
        // 2.
        if (position < w) return static_cast<int>(i);
        position -= w;
    }
    // Reached when position is at or beyond the total weight.
    return -1;
}

}  // namespace tess
