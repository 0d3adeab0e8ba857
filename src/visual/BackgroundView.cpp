/*
 * Awake draws a single index for all three views; with no sets it returns first, leaving their
 * sprites as they were.
 */
#include "visual/BackgroundView.h"

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace tess {

void BackgroundView::Awake() {
    if (sets.empty()) return;
    const BackgroundViewSet& set = sets[size_t(engine().Rand().Range(0, int(sets.size())))];
    if (mainView) mainView->sprite = set.main;
    if (topView) topView->sprite = set.top;
    if (bottomView) bottomView->sprite = set.bottom;
}

}  // namespace tess
