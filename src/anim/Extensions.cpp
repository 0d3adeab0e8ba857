/*
 * Asks the transform's game object for its children; grandchildren are not visited, and no
 * children gives 0.
 */
#include "anim/Extensions.h"

#include "platform/core/GameObject.h"

namespace tess {

int Extensions::GetActiveChildsCount(const Transform& transform) {
    int count = 0;
    for (const GameObject* child : transform.gameObject().Children())
        if (child->ActiveSelf()) ++count;
    return count;
}

}  // namespace tess
