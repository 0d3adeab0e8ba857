#include "score/MultiplierLabel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "anim/Utils.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "score/ScoreLabel.h"
#include "score/ScoreView.h"

namespace tess {

void MultiplierLabel::Init(int arg) {
    score = arg;
    if (text) text->text = "x" + NumberFormat::N0(score);
    // Unseen until its first frame starts the pop (it is spawned in the middle of a frame).
    if (text) text->SetDisplayAlpha(0);
    transform().localScale = {0, 0, 0};
}

void MultiplierLabel::Awake() { LabelSpace::Enrol(this); }

void MultiplierLabel::Start() {
    PlaceClear();
    StartCoroutine(Run(), "MultiplierLabel");
}

LabelSpace::Box MultiplierLabel::Box() const { return LabelSpace::BoxOf(*this, text, 1); }

// The score label of the same placement: spawned in the same frame, a unit below this one.
ScoreLabel* MultiplierLabel::Partner() const {
    const Vec3 expected = transform().Position() - Vec3{0, SpawnHeight, 0};
    return LabelSpace::UnplacedScoreLabelNear(engine(), expected, 0.01f);
}

void MultiplierLabel::PlaceClear() {
    if (placed_) return;
    const LabelSpace::Box box = Box();
    Vec2 spot = box.centre;
    if (ScoreLabel* partner = Partner()) {
        partner->PlaceClear();  // settle it first, then stand beside it
        const LabelSpace::Box s = partner->Box();
        const ScoreView* view = engine().FindObjectOfType<ScoreView>();
        const float flyToX =
            view ? Canvas::WorldToReference(view->transform().Position().XY()).x : Canvas::ReferenceWidth / 2;
        const float away = s.centre.x <= flyToX ? -1.0f : 1.0f;
        const float beside = s.half.x + box.half.x + 2 * LabelSpace::Gap;
        // Away from the flight at the same height; else towards it, lower and further, as the score label
        // rises and leaves it behind.
        const Vec2 candidates[] = {
            {s.centre.x + away * beside, s.centre.y},
            {s.centre.x - away * (beside + 60), s.centre.y - (s.half.y + box.half.y)},
            {s.centre.x, s.centre.y - (2 * s.half.y + 2 * box.half.y)},
        };
        const std::span<const LabelSpace::Box> others = LabelSpace::Others(engine(), this);
        spot = LabelSpace::FirstClear(candidates, box.half, others, ceiling);
    } else {
        spot = LabelSpace::NearestClear(box.centre, box.half, LabelSpace::Others(engine(), this), ceiling);
    }
    if (spot.x != box.centre.x || spot.y != box.centre.y) {
        const Vec2 world = Canvas::ReferenceToWorld(spot);
        transform().SetPosition({world.x, world.y, transform().Position().z});
    }
    placed_ = true;
}

void MultiplierLabel::Update() {
    if (risePerFrame_ <= 0 || !text) return;
    LabelSpace::Box path[4];
    const float scale = std::abs(transform().localScale.x);
    for (int k = 0; k <= 3; ++k) {
        LabelSpace::Box b = LabelSpace::BoxOf(*this, text, scale);
        b.centre.y += risePerFrame_ * Canvas::PixelsPerUnit * static_cast<float>(k);
        path[k] = b;
    }
    text->color.a = LabelSpace::Dim(text->color.a, LabelSpace::InTheWay(engine(), this, path));
}

Routine MultiplierLabel::Run() {
    if (text) {
        text->SetDisplayAlpha(0);
        text->CrossFadeAlpha(1, 0.3f);
    }
    transform().localScale = {0, 0, 0};
    popping_ = true;
    co_await Utils::ScaleTo(transform(), {1, 1, 1}, 0.3f);
    popping_ = false;
    // A long, slow rise that the label's end cuts short: it only ever drifts about a unit, and never into
    // the top bar (the same speed, over a shorter way).
    float rise = RiseUnits;
    if (std::isfinite(ceiling)) {
        const LabelSpace::Box box = Box();
        rise = std::clamp((ceiling - box.Top()) / Canvas::PixelsPerUnit, 0.0f, RiseUnits);
    }
    if (rise > 0) {
        risePerFrame_ = RiseUnits / (RiseSeconds * 60.0f);
        StartCoroutine(Utils::MoveTo(transform(), transform().Position() + Vec3{0, rise, 0},
                                     RiseSeconds * rise / RiseUnits),
                       "Rise");
    }
    co_await WaitForSeconds(0.4);
    if (text) text->CrossFadeAlpha(0, 0.4f);
    co_await WaitForSeconds(0.4);
    engine().Destroy(&gameObject());
}

}  // namespace tess
