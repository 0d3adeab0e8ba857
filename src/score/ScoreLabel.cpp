#include "score/ScoreLabel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "anim/Utils.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "score/ScoreView.h"

namespace tess {

void ScoreLabel::Init(int arg) {
    score = arg;
    if (text) text->text = "+" + NumberFormat::N0(score);
    Conceal();
}

// Spawned during a frame, it would be drawn once at full size where it was spawned before its first
// frame starts the pop: it waits unseen instead.
void ScoreLabel::Conceal() {
    if (text) text->SetDisplayAlpha(0);
    transform().localScale = {0, 0, 0};
}

void ScoreLabel::Awake() { LabelSpace::Enrol(this); }

void ScoreLabel::Start() {
    PlaceClear();
    StartCoroutine(Run(), "ScoreLabel");
}

LabelSpace::Box ScoreLabel::Box() const { return LabelSpace::BoxOf(*this, text, 1); }

void ScoreLabel::PlaceClear() {
    if (placed_) return;
    const LabelSpace::Box box = Box();
    const Vec2 spot = LabelSpace::NearestClear(box.centre, box.half, LabelSpace::Others(engine(), this), ceiling);
    if (spot.x != box.centre.x || spot.y != box.centre.y) {
        const Vec3 at = transform().Position();
        const Vec2 world = Canvas::ReferenceToWorld(spot);
        transform().SetPosition({world.x, world.y, at.z});
    }
    placed_ = true;
}

Routine ScoreLabel::Run() {
    if (text) {
        text->SetDisplayAlpha(0);
        text->CrossFadeAlpha(1, 0.2f);
    }
    transform().localScale = {0, 0, 0};
    popping_ = true;
    co_await Utils::ScaleTo(transform(), {1, 1, 1}, 0.2f);
    popping_ = false;
    co_await WaitForSeconds(0.5);

    Handle<ScoreView> view(engine().FindObjectOfType<ScoreView>());
    if (view) {
        co_await Fly(view->transform().Position(), 0.2f);
        co_await WaitForSeconds(0.2);
        // The count-up is the view's own routine, so it goes on after this label is gone.
        if (ScoreView* target = view.Get()) target->AddScore(score, 0.2f);
    } else {
        // The points are in the match score already; only the display's count-up is lost.
        Log::Warning("score label: no score view to fly to");
        co_await WaitForSeconds(0.2);
    }
    if (text) text->CrossFadeAlpha(0, 0.2f);
    co_await WaitForSeconds(0.2);
    engine().Destroy(&gameObject());
}

// The frame-stepped straight flight of Utils::MoveTo (the last step exactly on the target), shrinking
// towards the score and fading as the top bar comes near.
Routine ScoreLabel::Fly(Vec3 target, float duration) {
    const Vec3 from = transform().Position();
    const int steps = std::max(1, static_cast<int>(std::ceil(duration * 60.0f)));
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float s = 1 + (ArrivalScale - 1) * t;
        if (text) {
            // Over another label it passes behind it: look at this step and the next two before moving.
            LabelSpace::Box path[3];
            size_t n = 0;
            for (int k = i; k <= std::min(steps, i + 2); ++k) {
                const float tk = static_cast<float>(k) / static_cast<float>(steps);
                LabelSpace::Box b = LabelSpace::BoxOf(*this, text, 1 + (ArrivalScale - 1) * tk);
                b.centre = Canvas::WorldToReference(Vec3::Lerp(from, target, tk).XY());
                path[n++] = b;
            }
            text->color.a =
                LabelSpace::Dim(text->color.a, LabelSpace::InTheWay(engine(), this, std::span(path, n)));
        }
        transform().SetPosition(i == steps ? target : Vec3::Lerp(from, target, t));
        transform().localScale = {s, s, 1};
        if (text)
            text->SetDisplayAlpha(
                std::min(text->DisplayAlpha(), LabelSpace::Clearance(LabelSpace::BoxOf(*this, text, s), ceiling)));
        co_await NextFrame();
    }
}

}  // namespace tess
