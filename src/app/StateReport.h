#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace tess {

class Engine;

// The "state" answer of the control protocol. The engine fields come first; every subsystem adds its
// own fields through a section registered at start-up (see Game::RegisterStateSections).
class StateReport {
public:
    using Section = std::function<void(nlohmann::json& state)>;

    void Add(std::string name, Section section);
    nlohmann::json Build(Engine& engine) const;

private:
    std::vector<std::pair<std::string, Section>> sections_;
};

}  // namespace tess
