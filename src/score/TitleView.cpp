#include "score/TitleView.h"

#include <algorithm>

#include "anim/Utils.h"

namespace tess {

void TitleView::Start() {
    StartCoroutine(WaveLoop(), "TitleWave");
}

Routine TitleView::WaveLoop() {
    for (;;) {
        co_await WaitForSeconds(animationDelay);
        // All letters start in this frame; the loop does not wait for them.
        for (RectTransform* letter : letters) {
            // A letter listed twice swells with the delay of its first place both times.
            const auto first = std::find(letters.begin(), letters.end(), letter) - letters.begin();
            StartCoroutine(
                Process(Handle<RectTransform>(letter), double(letterAnimationDelay) * double(first)));
        }
    }
}

Routine TitleView::Process(Handle<RectTransform> view, double delay) {
    // The first letter goes in the wave's own frame, so letters stay exactly the delay apart.
    if (delay > 0) co_await WaitForSeconds(delay);
    if (!view) co_return;
    co_await Utils::ScaleTo(view->transform(), {maxScale, maxScale, maxScale}, letterAnimationDuration);
    if (!view) co_return;
    co_await Utils::ScaleTo(view->transform(), {1, 1, 1}, letterAnimationDuration);
}

}  // namespace tess
