#pragma once

// The pool's former names, from when it held routine frames only.
#include "platform/core/SmallBlockPool.h"

namespace tess {

using RoutineFramePool = SmallBlockPool;
template <class T>
using RoutinePoolAllocator = PoolAllocator<T>;

}  // namespace tess
