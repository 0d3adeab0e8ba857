#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class Engine;

// The game's scenes, by build index and by name. A scene is a function that builds its objects.
class SceneRegistry {
public:
    using Builder = std::function<void(Engine&)>;
    struct Entry {
        int index;
        std::string name;
        Builder build;
    };

    void Register(int index, std::string name, Builder build);
    const Entry* Find(int index) const;
    const Entry* Find(std::string_view name) const;
    const std::vector<Entry>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace tess
