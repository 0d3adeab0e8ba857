#pragma once

namespace tess {

class Transform;

class Extensions {
public:
    // Direct children whose own active flag is set (a hidden parent does not matter).
    static int GetActiveChildsCount(const Transform& transform);
};

}  // namespace tess
