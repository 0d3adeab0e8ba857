#pragma once

#include <functional>

#include "platform/core/Routine.h"

namespace tess {

class Behaviour;

// Runs a routine on a behaviour and calls onFinish once it has run to its end (not if it is stopped).
class CoroutinesUtility {
public:
    static void StartCoroutine(Behaviour& behaviour, Routine routine, std::function<void()> onFinish = {});

private:
    static Routine Process(Routine routine, std::function<void()> onFinish);
};

}  // namespace tess
