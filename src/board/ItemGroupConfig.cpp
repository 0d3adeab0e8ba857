#include "board/ItemGroupConfig.h"

#include <cstddef>

namespace tess {

std::vector<int> ItemGroupConfig::DrawList(const std::vector<ItemGroupConfig>& configs) {
    std::vector<int> list;
    for (std::size_t i = 0; i < configs.size(); ++i)
        for (int n = 0; n < configs[i].weight; ++n) list.push_back(static_cast<int>(i));
    return list;
}

}  // namespace tess
