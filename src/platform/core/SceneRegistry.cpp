/*
 * Keeps scene builders in a flat list, searched linearly by index or by name.
 */
#include "platform/core/SceneRegistry.h"

#include <algorithm>

namespace tess {

void SceneRegistry::Register(int index, std::string name, Builder build) {
    // Keeps both keys unique: registering (1, "B") over (1, "A") and (2, "B") drops both old
    // entries.
    std::erase_if(entries_, [&](const Entry& e) { return e.index == index || e.name == name; });
    entries_.push_back({index, std::move(name), std::move(build)});
}

// A later Register or Clear invalidates the returned pointer.
const SceneRegistry::Entry* SceneRegistry::Find(int index) const {
    for (const auto& e : entries_)
        if (e.index == index) return &e;
    return nullptr;
}

const SceneRegistry::Entry* SceneRegistry::Find(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace tess
