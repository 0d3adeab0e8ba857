/*
 * Hides the board's images, then reveals them in a timed sequence that ends by letting the tray
 * spawn. Awake makes everything transparent before Start launches Appear, which runs the stages in
 * order and starts one PlayTestAnimation3 per cell without waiting for it. The stages are
 * therefore kept apart by the fixed delays alone.
 */
#include "screen/AppearanceManager.h"

#include <cmath>

#include "board/ItemViewManager.h"
#include "match/Data.h"
#include "match/OverlayPanelView.h"
#include "match/PersistentManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace tess {

namespace {
void SetOverlay(bool state) {
    if (OverlayPanelView* overlay = OverlayPanelView::Instance()) overlay->SetState(state);
}
}  // namespace

void AppearanceManager::Awake() {
    if (boardBackground) boardBackground->CrossFadeAlpha(0.0f, 0.0f);
    for (Image* image : spotsImages)
        if (image) image->CrossFadeAlpha(0.0f, 0.0f);
    PersistentManager::StopLoading(true);
}

void AppearanceManager::Start() {
    StartCoroutine(Appear(), "Appear");
}

Routine AppearanceManager::Appear() {
    // Only this first wait looks at the pause; pausing later does not hold the intro back.
    WaitWhile paused([] { return Data::GamePaused(); });
    co_await paused;
    co_await WaitForSeconds(StartDelay);
    if (boardBackground) boardBackground->CrossFadeAlpha(1.0f, BackgroundFade);
    co_await WaitForSeconds(BackgroundFade);

    SetOverlay(true);
    for (Image* image : spotsImages)
        if (image) StartCoroutine(PlayTestAnimation3(image, SlideDuration), "PlayTestAnimation3");
    co_await WaitForSeconds(SpawnDelay);

    if (itemViewManager) itemViewManager->AllowSpawn();
    SetOverlay(false);
    // Marks the end of this sequence, not of each slide: a cell that drew a 0.9 s wait moves until
    // about 1.2 s, past SpawnDelay.
    finished_ = true;
}

Routine AppearanceManager::PlayTestAnimation3(Image* baseImage, float duration) {
    // The image may be destroyed during a wait, so the handle is tested after each one before
    // image or rect is touched.
    Handle<Image> image(baseImage);
    RectTransform* rect = baseImage->gameObject().GetComponent<RectTransform>();
    if (!rect) co_return;
    const Vec2 pivot = rect->pivot;
    // A higher pivot draws the rectangle lower. From 0.5 it goes to 1.0, and with 18 steps the
    // first one brings it back to about 0.972.
    rect->pivot.y += 0.5f;
    co_await WaitForSeconds(engine().Rand().Range(0.0f, 1.0f));
    if (!image) co_return;
    image->CrossFadeAlpha(1.0f, duration);
    const Vec2 from = rect->pivot;
    const int steps = static_cast<int>(std::ceil(duration * 60.0f));
    for (int i = 0; i < steps; ++i) {
        if (!image) co_return;
        // The last step lands exactly on the remembered pivot.
        rect->pivot = i + 1 == steps
                          ? pivot
                          : Vec2::Lerp(from, pivot, static_cast<float>(i + 1) / static_cast<float>(steps));
        co_await NextFrame();
    }
}

}  // namespace tess
