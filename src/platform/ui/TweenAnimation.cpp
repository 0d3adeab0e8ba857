/*
 * Plays a list of tracks in parallel against one shared clock, elapsed_, which Update moves up or
 * down by the frame time. Apply derives the track values from that clock alone, so reversing needs
 * no saved state: the clock simply runs the other way. Reaching either end goes through Finish,
 * which pins the clock to the exact end, stops playback, writes the final values and then raises
 * the event.
 */
#include "platform/ui/TweenAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

namespace tess {

namespace {
// Game time is summed from frame times; this absorbs the rounding of 1/60 s steps.
constexpr double TimeEpsilon = 1e-9;
}  // namespace

float TweenAnimation::Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        // Overshoots before settling: at t = 0.5, u is -0.5 and the result is about 1.088, while t
        // = 0 and t = 1 still give 0 and 1.
        case Ease::OutBack: {
            constexpr float s = 1.70158f;
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutSine:
            return -0.5f * (std::cos(std::numbers::pi_v<float> * t) - 1);
    }
    return t;
}

TweenAnimation::Track& TweenAnimation::AddMove(Vec3 from, Vec3 to, double duration, Ease ease, double delay) {
    // The returned reference points into the vector, so adjust the track before adding another
    // one, which may move the storage.
    tracks.push_back({Property::LocalPosition, {}, from, to, duration, delay, ease});
    return tracks.back();
}

TweenAnimation::Track& TweenAnimation::AddScale(Vec3 from, Vec3 to, double duration, Ease ease,
                                                double delay) {
    tracks.push_back({Property::LocalScale, {}, from, to, duration, delay, ease});
    return tracks.back();
}

TweenAnimation::Track& TweenAnimation::AddGroupFade(float from, float to, double duration, Ease ease,
                                                    double delay) {
    tracks.push_back({Property::GroupAlpha, {}, {from, 0, 0}, {to, 0, 0}, duration, delay, ease});
    return tracks.back();
}

TweenAnimation::Track& TweenAnimation::AddGraphicFade(float from, float to, double duration, Ease ease,
                                                      double delay) {
    tracks.push_back({Property::GraphicAlpha, {}, {from, 0, 0}, {to, 0, 0}, duration, delay, ease});
    return tracks.back();
}

double TweenAnimation::Duration() const {
    double total = 0;
    // Tracks overlap rather than follow each other: 0.3 s after a delay of 0.2 s beside 0.4 s
    // without delay lasts 0.5 s.
    for (const Track& t : tracks) total = std::max(total, t.delay + std::max(t.duration, 0.0));
    return total;
}

void TweenAnimation::Start() {
    if (playOnStart) Restart();
}

void TweenAnimation::Restart() {
    elapsed_ = 0;
    backwards_ = false;
    Apply();
    if (Duration() <= 0) {
        Finish(true);
        return;
    }
    playing_ = true;
    playFrame_ = engine().FrameCount();
}

void TweenAnimation::PlayForward() {
    backwards_ = false;
    // When already at the end nothing plays, and onComplete is not raised again.
    playing_ = elapsed_ < Duration();
    playFrame_ = engine().FrameCount();
}

void TweenAnimation::PlayBackwards() {
    backwards_ = true;
    playing_ = elapsed_ > 0;
    playFrame_ = engine().FrameCount();
}

void TweenAnimation::Complete() {
    const bool atEnd = !backwards_;
    const double target = atEnd ? Duration() : 0.0;
    // Already resting at the target: the values are written again, in case something else changed
    // them, but no event is raised a second time.
    if (!playing_ && elapsed_ == target) {
        Apply();
        return;
    }
    Finish(atEnd);
}

void TweenAnimation::Rewind() {
    // Read before the fields are reset, so rewinding an animation that already rests at its start
    // raises nothing.
    const bool moved = playing_ || elapsed_ != 0;
    backwards_ = false;
    playing_ = false;
    elapsed_ = 0;
    Apply();
    if (moved) onRewind.Invoke();
}

void TweenAnimation::Update() {
    if (!playing_ || engine().FrameCount() == playFrame_) return;
    const double dt = engine().DeltaTime();
    if (backwards_) {
        elapsed_ -= dt;
        if (elapsed_ <= TimeEpsilon) return Finish(false);
    } else {
        elapsed_ += dt;
        if (elapsed_ >= Duration() - TimeEpsilon) return Finish(true);
    }
    Apply();
}

void TweenAnimation::Finish(bool atEnd) {
    elapsed_ = atEnd ? Duration() : 0.0;
    playing_ = false;
    Apply();
    // Raised last: a listener may restart or reverse the animation.
    (atEnd ? onComplete : onRewind).Invoke();
}

void TweenAnimation::Apply() {
    // Every track is written on each call, even while its delay runs, when it holds its from
    // value. If two tracks drive the same property of one object, the later in the list wins.
    for (const Track& track : tracks) {
        // An unset target means the own object; a set one that is gone skips only its track.
        GameObject* target = track.target == Handle<GameObject>{} ? &gameObject() : track.target.Get();
        if (!target || target->IsDestroyed()) continue;
        const double duration = std::max(track.duration, 1e-6);
        // With a delay of 0.2 and a duration of 0.3, a clock of 0.35 gives 0.5.
        const float local = static_cast<float>(std::clamp((elapsed_ - track.delay) / duration, 0.0, 1.0));
        const Vec3 value = Vec3::Lerp(track.from, track.to, Evaluate(track.ease, local));
        switch (track.property) {
            case Property::LocalPosition:
                target->transform.localPosition = value;
                break;
            case Property::LocalScale:
                target->transform.localScale = value;
                break;
            case Property::GroupAlpha:
                if (auto* group = target->GetComponent<CanvasGroup>()) group->alpha = value.x;
                break;
            case Property::GraphicAlpha:
                if (auto* graphic = target->GetComponent<Graphic>()) graphic->SetDisplayAlpha(value.x);
                break;
        }
    }
}

}  // namespace tess
