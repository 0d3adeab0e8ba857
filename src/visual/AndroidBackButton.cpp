/*
 * Polls the escape key each frame and offers a press to aboveScenes, then layers in order, then
 * onBack, then quitApplication. The first layer to return true ends the walk. The two static
 * handlers are shared by every instance and outlive a scene's own layers.
 */
#include "visual/AndroidBackButton.h"

#include "platform/core/Log.h"
#include "platform/ui/Input.h"
#include "platform/core/ServiceContext.h"

namespace tess {

namespace {

void LogQuit() {
    Log::Info("back key: quit requested, but no quit is installed");
}

}  // namespace

std::function<void()> AndroidBackButton::quitApplication = LogQuit;
AndroidBackButton::Layer AndroidBackButton::aboveScenes;

void AndroidBackButton::ResetProcessState() {
    quitApplication = LogQuit;
    aboveScenes = nullptr;
}

void AndroidBackButton::Update() {
    if (Input::Current().GetKeyDown("escape")) Press();
}

void AndroidBackButton::Press() {
    if (aboveScenes && aboveScenes()) return;
    for (const Layer& layer : layers)
        if (layer && layer()) return;
    if (onBack) {
        onBack();
        return;
    }
    // An empty function may have been assigned, and calling an empty std::function throws.
    if (quitApplication)
        quitApplication();
    else
        LogQuit();
}

namespace {
// Put back with every other process-wide state (ServiceContext::ResetStatics).
[[maybe_unused]] const bool resets = ServiceContext::OnReset(&AndroidBackButton::ResetProcessState);
}  // namespace

}  // namespace tess
