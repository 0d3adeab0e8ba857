#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"

namespace tess {

class Text;

// The points of one placement, floating from where the piece landed to the score display: pops up,
// pauses, flies to the first ScoreView, hands its points to the view's count-up, fades and destroys itself.
class ScoreLabel : public Behaviour {
public:
    Text* text = nullptr;  // set in the template
    int score = 0;

    // Before the first frame: the points, shown as "+1,250".
    void Init(int arg);
    void Start() override;

private:
    Routine Run();
};

}  // namespace tess
