#include "board/NativeCalls.h"

namespace tess {

void NativeCalls::Vibrate(int /*level*/) {}

}  // namespace tess
