/*
 * Wraps the caller's routine in a second one that awaits it before calling back; an empty callback
 * is skipped.
 */
#include "anim/CoroutinesUtility.h"

#include "platform/core/Behaviour.h"

namespace tess {

void CoroutinesUtility::StartCoroutine(Behaviour& behaviour, Routine routine, std::function<void()> onFinish) {
    behaviour.StartCoroutine(Process(std::move(routine), std::move(onFinish)));
}

Routine CoroutinesUtility::Process(Routine routine, std::function<void()> onFinish) {
    co_await routine;
    if (onFinish) onFinish();
}

}  // namespace tess
