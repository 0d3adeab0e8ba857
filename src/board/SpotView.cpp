/*
 * Drives two pictures of a board cell: the overlay that previews a landing and the tile image that
 * turns, dips and shrinks. AddItem stores the tile's colours and marks the cell busy,
 * AnimateAddItem then plays the landing, and Collect frees the cell and runs the removal. The
 * longer animations are coroutines, so starting one often stops the others first, and isCollecting
 * holds back several calls that would cut a removal short.
 */
#include "board/SpotView.h"

#include <cmath>

#include "anim/Utils.h"
#include "board/ItemView.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace tess {

void SpotView::Awake() {
    // Slots outside the playing field stay hidden for the whole match.
    gameObject().SetActive(!isDisabled);
    shouldFadeInHighlight = true;
    if (highlight) highlight->CrossFadeAlpha(0.0f, 0.0f);
}

void SpotView::ShowHighlight(const ItemView* itemView) {
    if (isHighlighted || isDisabled || isCollecting) return;
    isHighlighted = true;
    // With no tile given the old colour stays, but its alpha goes back to 1: HideHighlight has
    // multiplied it by 0.4, and a second hide would otherwise leave 0.16.
    if (highlight) highlight->color = itemView ? itemView->color : highlight->color.WithAlpha(1.0f);
    StopAllCoroutines();
    ShowHighlight();
}

void SpotView::ShowHighlight() {
    // Two fades and no wait: done in place, without a routine, as the highlight moves with the piece.
    if (!highlight) return;
    if (shouldFadeInHighlight) highlight->CrossFadeAlpha(0.7f, 0.0f);
    shouldFadeInHighlight = false;
    highlight->CrossFadeAlpha(0.5f, 0.3f);
}

void SpotView::HideHighlight() {
    if (!isHighlighted) return;
    isHighlighted = false;
    StopAllCoroutines();
    shouldFadeInHighlight = true;
    if (!highlight) return;
    highlight->color = highlight->color.WithAlpha(highlight->color.a * LeftHighlightStrength);
    highlight->CrossFadeAlpha(0.0f, 0.6f);
}

void SpotView::AddItem(const ItemView* itemView) {
    // Set before the null check: a cell given no tile counts as taken though its picture is
    // unchanged.
    isBusy = true;
    if (!itemView) return;
    itemColor_ = itemView->color;
    if (item) item->color = itemColor_;
    if (mark) {
        if (itemView->mark) {
            mark->sprite = itemView->mark->sprite;
            markColor_ = itemView->mark->color;
        } else {
            markColor_ = Color::Clear();
        }
        mark->color = markColor_;
    }
}

void SpotView::AnimateAddItem() {
    // Stopping all coroutines during a removal would keep collections_ from reaching 0 and leave
    // isCollecting set; AnimateCollection shows the new tile itself when it ends.
    if (isCollecting) return;
    StopAllCoroutines();
    if (item) item->transform().localRotation = Quat::Identity();
    StartCoroutine(Animation(), "Animation");
}

Routine SpotView::Animation() {
    if (!item) co_return;
    Transform& tile = item->transform();
    // The 60 degree turn ends before the dip does, so the hexagon looks unturned throughout.
    StartCoroutine(Utils::RotateTo(tile, {0, 0, 60}, 0.3f));
    co_await Utils::ScaleTo(tile, Vec3::One() * 0.75f, 0.2f);
    co_await Utils::ScaleTo(tile, Vec3::One(), 0.2f);
    tile.localRotation = Quat::Identity();
}

void SpotView::PlayTestAnimation() {
    if (canBeCollected || isCollecting) return;
    canBeCollected = true;
    StopAllCoroutines();
    if (item) item->transform().localRotation = Quat::Identity();
    StartCoroutine(TestAnimation(), "TestAnimation");
}

// The flag is read only between passes of about 0.4 seconds, so clearing it lets the current
// wobble end at full size and unturned.
Routine SpotView::TestAnimation() {
    while (canBeCollected) co_await Animation();
}

void SpotView::Collect() {
    // Free at once, so a new tile can land while the old one still shrinks.
    isBusy = false;
    StartCoroutine(AnimateCollection(), "AnimateCollection");
}

Routine SpotView::AnimateCollection() {
    canBeCollected = false;
    isCollecting = true;
    ++collections_;
    StopCoroutine("TestAnimation");
    co_await WaitForSeconds(0.05);
    if (item) {
        Transform& tile = item->transform();
        co_await Utils::ScaleTo(tile, Vec3::One(), 0.1f);
        StartCoroutine(Utils::RotateTo(tile, {0, 0, -120}, 0.3f));
        co_await Utils::ScaleTo(tile, Vec3::One() * 0.2f, 0.3f);
    }
    // With two collections running the counter is 2: the first to get here leaves 1 and returns,
    // the second reaches 0 and cleans up.
    if (--collections_ > 0) co_return;  // the later collection finishes the job
    isCollecting = false;
    if (!item) co_return;
    item->transform().localRotation = Quat::Identity();
    if (isBusy) {
        // A tile landed here while the old one was being cleared (the add animation was refused then):
        // show it now, or the busy cell would look empty.
        item->color = itemColor_;
        if (mark) mark->color = markColor_;
        StartCoroutine(Animation(), "Animation");
        co_return;
    }
    // The tile stays at a fifth of its size, unseen; the next Animation grows it through 0.75 to
    // 1.
    item->color = Color::Clear();
    if (mark) mark->color = Color::Clear();
}

void SpotView::OnGameOverAnimation(float duration) {
    if (isCollecting) return;
    transform().localRotation = Quat::Identity();
    // 300 is five times 60 degrees, so the hexagon ends looking unturned.
    StartCoroutine(Utils::RotateTo(transform(), {0, 0, 300}, duration));
}

Routine SpotView::PlayTestAnimation3(float duration) {
    auto* rect = gameObject().GetComponent<RectTransform>();
    auto* image = gameObject().GetComponent<Image>();
    if (!rect || !image) co_return;
    const Vec2 pivot = rect->pivot;
    rect->pivot.y += 0.5f;
    image->CrossFadeAlpha(0.0f, 0.0f);
    co_await WaitForSeconds(1.0);
    co_await WaitForSeconds(engine().Rand().Range(0.0f, 1.0f));
    image->CrossFadeAlpha(1.0f, duration);
    const Vec2 from = rect->pivot;
    // One step per frame: 0.5 seconds gives 30 steps, and the last fraction, 30/30, lands exactly
    // on the saved pivot.
    const float steps = std::ceil(duration * 60.0f);
    for (int i = 0; static_cast<float>(i) < steps; ++i) {
        rect->pivot = Vec2::Lerp(from, pivot, static_cast<float>(i + 1) / steps);
        co_await NextFrame();
    }
}

Routine SpotView::PlayTestAnimation4(float /*duration*/) {
    transform().localScale = Vec3::Zero();
    // Taken before the wait, as other cells move the shared counter on: a count of 10 gives 2 *
    // 0.3 = 0.6 seconds.
    const double delay = (count % 8) * 0.3;
    ++count;
    co_await WaitForSeconds(delay);
    transform().localScale = Vec3::One() * 50.0f;
    transform().localRotation = Quat::Identity();
    StartCoroutine(Utils::ScaleTo(transform(), Vec3::One(), 0.3f));
}

namespace {
// A new run's cells pop in from the start of the stagger again.
[[maybe_unused]] const bool resets = ServiceContext::OnReset([] { SpotView::count = 0; });
}  // namespace

}  // namespace tess
