/*
 * Fades a canvas group and loads scenes behind it. The static calls look up the single instance
 * and start its coroutines; without one, scene loads go straight to the engine and fader calls do
 * nothing. FadeThenLoad waits for Fade to finish, and a missing fader ends Fade at once, so the
 * scene is still loaded.
 */
#include "match/PersistentManager.h"

#include <cmath>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"

namespace tess {

namespace {
bool Approximately(float a, float b) {
    // Relative tolerance of one millionth, with a floor for values near zero.
    float scale = std::max(std::fabs(a), std::fabs(b));
    // At 1 the tolerance is 1e-6; at 0.5 the floor of about 9.5e-7 applies.
    return std::fabs(a - b) < std::max(1e-6f * scale, std::numeric_limits<float>::epsilon() * 8);
}
}  // namespace

void PersistentManager::LoadScene(Scenes scene) {
    PersistentManager* self = Instance();
    if (!self) {
        Engine::Current().LoadScene(static_cast<int>(scene));
        return;
    }
    self->StartCoroutine(self->FadeThenLoad(static_cast<int>(scene), {}));
}

void PersistentManager::LoadScene(std::string_view name) {
    PersistentManager* self = Instance();
    if (!self) {
        Engine::Current().LoadScene(name);
        return;
    }
    // Index -1 selects loading by name. The name is copied because the coroutine can outlive the
    // caller's text.
    self->StartCoroutine(self->FadeThenLoad(-1, std::string(name)));
}

Routine PersistentManager::FadeThenLoad(int index, std::string name) {
    co_await Fade(1.0f);
    if (index >= 0)
        engine().LoadScene(index);
    else
        engine().LoadScene(name);
}

void PersistentManager::StartLoading(bool smooth) { SetFader(1.0f, smooth); }
void PersistentManager::StopLoading(bool smooth) { SetFader(0.0f, smooth); }

void PersistentManager::SetFader(float target, bool smooth) {
    PersistentManager* self = Instance();
    if (!self || !self->faderCanvasGroup) return;
    if (smooth)
        self->StartCoroutine(self->Fade(target));
    else
        self->faderCanvasGroup->alpha = target;
}

Routine PersistentManager::Fade(float finalAlpha) {
    CanvasGroup* fader = faderCanvasGroup;
    if (!fader) co_return;
    fader->blocksRaycasts = true;
    co_await NextFrame();
    // Makes the fade last about half a second from any start: from 0.4 to 1 the speed is 1.2 per
    // second.
    const float speed = 2.0f * std::fabs(fader->alpha - finalAlpha);
    while (true) {
        if (Approximately(fader->alpha, finalAlpha)) {
            fader->alpha = finalAlpha;  // float steps can stop a hair short of it
            // True only for a target of exactly 0, so a raised fader goes on blocking input.
            if (std::fabs(finalAlpha) < std::numeric_limits<float>::denorm_min()) fader->blocksRaycasts = false;
            co_return;
        }
        float step = speed * static_cast<float>(engine().DeltaTime());
        float a = fader->alpha;
        // Clamped so that a long frame cannot overshoot the target.
        fader->alpha = a < finalAlpha ? std::min(a + step, finalAlpha) : std::max(a - step, finalAlpha);
        co_await NextFrame();
    }
}

}  // namespace tess
