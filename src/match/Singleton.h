#pragma once

// Singleton<T> is a generic engine helper, so the subsystems below the match core (sound, for one) can
// use it without depending on the match; the match's screen-wide objects reach it here.
#include "platform/core/Singleton.h"
