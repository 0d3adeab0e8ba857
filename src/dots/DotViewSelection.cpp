/*
 * Translates pointer events on one dot into requests on the action channels, using the shared
 * chain only to decide whether a request makes sense. Init must supply the dot and the chain
 * first; until then the handlers do nothing.
 */
#include "dots/DotViewSelection.h"

#include <cmath>
#include <utility>

#include "dots/CompleteSelectionAction.h"
#include "dots/TryDeselectDotAction.h"
#include "dots/TrySelectDotAction.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Input.h"

namespace tess {

namespace {

float Sign(float v) {
    return v >= 0 ? 1.0f : -1.0f;
}

bool PrimaryHeld() {
    return Input::Current().GetMouseButton(0);
}

}  // namespace

void DotViewSelection::Init(std::shared_ptr<Dot> aDot, std::shared_ptr<Selection> aSelection) {
    dot = std::move(aDot);
    selection = std::move(aSelection);
}

void DotViewSelection::OnPointerDown(PointerEventData&) {
    if (dot && selection && selection->IsEmpty()) TrySelectDotAction::Perform(dot);
}

void DotViewSelection::OnPointerUp(PointerEventData&) {
    if (selection) CompleteSelectionAction::Perform(*selection);
}

void DotViewSelection::OnPointerEnter(PointerEventData&) {
    // An empty chain means the press did not start on a dot, so merely dragging across dots
    // selects nothing.
    if (dot && selection && PrimaryHeld() && !selection->IsEmpty()) TrySelectDotAction::Perform(dot);
}

void DotViewSelection::OnPointerExit(PointerEventData& eventData) {
    if (!PrimaryHeld() || !selection || !dot) return;
    const Camera* camera = Camera::Main();
    if (!camera) return;
    const Vec2 screen = camera->WorldToScreenPoint(transform().Position()).XY();
    const Vec2 dir = GetClampedVector(eventData.screenPosition - screen);

    // The last place of this dot in the chain; the first dot has nothing to go back to.
    int i = -1;
    // Searched from the end, because a closed loop can hold the same dot twice.
    for (int k = static_cast<int>(selection->size()) - 1; k >= 0; --k)
        if ((*selection)[k] == dot) {
            i = k;
            break;
        }
    if (i < 1) return;
    const auto& prev = (*selection)[i - 1];
    if (!prev) return;

    // Grid step and exit direction cancel out when the pointer heads back: from (1, 1) to (2, 1)
    // the step is (1, 0), leaving to the left gives (-1, 0), and the sum is zero.
    const Vec2 v = (dot->position - prev->position) + dir;
    if (Vec2::Dot(v, v) < 0.1f) TryDeselectDotAction::Perform(dot);
}

Vec2 DotViewSelection::GetClampedVector(Vec2 arg) {
    const float length = arg.Length();
    const Vec2 n = length > 0 ? arg / length : Vec2{};
    const float ax = std::fabs(n.x), ay = std::fabs(n.y);
    // For example (0.75, 0.66) differs by 0.09 and becomes (1, 1), which can cancel a diagonal
    // grid step.
    if (std::fabs(ax - ay) < 0.2f) return {Sign(n.x), Sign(n.y)};
    if (ax > ay) return {Sign(n.x), 0};
    return {0, Sign(n.y)};
}

}  // namespace tess
