#pragma once

#include "platform/core/Color.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

namespace tess {

// One vertex of a UI graphic, in the graphic's own rectangle space (reference pixels, pivot at 0,0).
struct UIVertex {
    Vec3 position;
    Color color;
    Vec2 uv;
};

}  // namespace tess
