#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"

namespace tess {

class Text;

// The multiplier of a placement that cleared several lines or continued a streak, shown just above its
// score label: pops up, drifts upwards, fades and destroys itself.
class MultiplierLabel : public Behaviour {
public:
    Text* text = nullptr;  // set in the template
    int score = 0;         // the multiplier

    // Before the first frame: the multiplier, shown as "x4".
    void Init(int arg);
    void Start() override;

private:
    Routine Run();
};

}  // namespace tess
