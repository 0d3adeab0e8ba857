#pragma once

#include <functional>

namespace tess {

class Engine;
class GameObject;

// A template ("prefab"): a function that builds an object tree under the given parent and returns its
// root. Its own header, so that what only holds one need not see the engine.
using Template = std::function<GameObject*(Engine&, GameObject* parent)>;

}  // namespace tess
