#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "platform/core/Vec3.h"
#include "score/LabelSpace.h"

namespace tess {

class Text;

// The points of one placement, floating from where the piece landed to the score display: pops up,
// pauses, flies to the first ScoreView, hands its points to the view's count-up, fades and destroys itself.
//
// It keeps out of the way: on its first frame it steps aside from the other floating labels, and on its
// flight it shrinks and fades so that it is gone before it reaches the top bar's text (`ceiling`, set in
// the template), while still ending on the score it counts into.
class ScoreLabel : public Behaviour {
public:
    static constexpr float ArrivalScale = 0.6f;

    Text* text = nullptr;  // set in the template
    int score = 0;
    float ceiling = LabelSpace::NoCeiling;  // reference pixels; set in the template

    // Before the first frame: the points, shown as "+1,250".
    void Init(int arg);
    void Start() override;

    // Moves the label to a spot clear of the others (once; a multiplier beside it may ask first).
    void PlaceClear();
    bool Placed() const { return placed_; }
    // Popping up: about to read at full strength where it stands.
    bool Popping() const { return popping_; }
    // Where it stands at full size (the size it pops up to), for keeping others clear of it.
    LabelSpace::Box Box() const;

private:
    void Conceal();
    Routine Run();
    Routine Fly(Vec3 target, float duration);

    bool placed_ = false;
    bool popping_ = false;
};

}  // namespace tess
