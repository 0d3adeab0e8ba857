#include "visual/AndroidBackButton.h"

#include "platform/core/Log.h"
#include "platform/ui/Input.h"

namespace tess {

namespace {

void LogQuit() {
    Log::Info("back key: quit requested, but no quit is installed");
}

}  // namespace

std::function<void()> AndroidBackButton::quitApplication = LogQuit;

void AndroidBackButton::ResetForTests() {
    quitApplication = LogQuit;
}

void AndroidBackButton::Update() {
    if (!Input::Current().GetKeyDown("escape")) return;
    if (quitApplication)
        quitApplication();
    else
        LogQuit();
}

}  // namespace tess
