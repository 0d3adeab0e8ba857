#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Vec3.h"

namespace tess {

class GameObject;

// An authored animation played forwards and backwards: tracks move a local position, a local scale, a
// group fader's alpha or a graphic's display alpha from a start to an end value, each over its own
// duration after its own delay, with an ease. Advances with game time in Update (so it holds while its
// object is hidden and goes on when shown again); the frame in which playback is started or reversed
// does not advance it, so it moves by one frame time in each following frame wherever the call came
// from. Playing backwards runs the same curve in reverse from where it stands.
class TweenAnimation : public Behaviour {
public:
    enum class Ease { Linear, OutBack, OutCubic, InOutSine };
    enum class Property { LocalPosition, LocalScale, GroupAlpha, GraphicAlpha };

    struct Track {
        Property property = Property::LocalPosition;
        Handle<GameObject> target;  // none: the animation's own object
        Vec3 from, to;              // alphas use x
        double duration = 0.3;
        double delay = 0;
        Ease ease = Ease::OutCubic;
    };

    std::vector<Track> tracks;
    bool playOnStart = false;
    Event onComplete;  // reached the end playing forwards (or by Complete)
    Event onRewind;    // reached the start playing backwards (or by Complete or Rewind)

    Track& AddMove(Vec3 from, Vec3 to, double duration, Ease ease = Ease::OutCubic, double delay = 0);
    Track& AddScale(Vec3 from, Vec3 to, double duration, Ease ease = Ease::OutCubic, double delay = 0);
    Track& AddGroupFade(float from, float to, double duration, Ease ease = Ease::Linear, double delay = 0);
    Track& AddGraphicFade(float from, float to, double duration, Ease ease = Ease::Linear, double delay = 0);

    // Back to the start values and play forwards.
    void Restart();
    void PlayForward();
    // From where it stands back to the start.
    void PlayBackwards();
    // Jumps to the end of the current direction (the start when playing backwards) and stops.
    void Complete();
    // Back to the start values, stopped, direction forwards.
    void Rewind();

    bool IsPlaying() const { return playing_; }
    bool IsBackwards() const { return backwards_; }
    double Elapsed() const { return elapsed_; }
    double Duration() const;  // longest delay + duration of the tracks

    static float Evaluate(Ease ease, float t);

    void Start() override;
    void Update() override;

private:
    void Apply();
    void Finish(bool atEnd);

    double elapsed_ = 0;
    bool playing_ = false;
    bool backwards_ = false;
    int64_t playFrame_ = -1;
};

}  // namespace tess
