#pragma once

#include <span>
#include <vector>

namespace tess {

// One shape a piece can take: positions in the piece template's tile list, in the order the tiles are
// matched to board cells, and how often the shape is drawn relative to the others (0: never).
struct ItemGroupConfig {
    std::vector<int> indexes;
    int weight = 1;

    // The list a piece draws its shape from: each config's position, repeated `weight` times, in order.
    static std::vector<int> DrawList(const std::vector<ItemGroupConfig>& configs);
    // The same draw without the list: its length, and the shape at a position of it.
    static int DrawCount(std::span<const ItemGroupConfig> configs);
    static int DrawAt(std::span<const ItemGroupConfig> configs, int position);
};

}  // namespace tess
