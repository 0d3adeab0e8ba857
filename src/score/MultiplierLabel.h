#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "score/LabelSpace.h"

namespace tess {

class Text;
class ScoreLabel;

// The multiplier of a placement that cleared several lines or continued a streak: pops up, drifts
// upwards, fades and destroys itself.
//
// It is spawned a unit above its score label, right in the path that label flies to the score, so on
// its first frame it moves beside it instead (on the side the score label flies away from), clear of the
// other labels and under the top bar (`ceiling`, set in the template); its drift stops short of the bar.
class MultiplierLabel : public Behaviour {
public:
    static constexpr float SpawnHeight = 1.0f;  // world units above its score label, as the board spawns it
    static constexpr float RiseUnits = 10.0f;
    static constexpr float RiseSeconds = 6.0f;

    Text* text = nullptr;  // set in the template
    int score = 0;         // the multiplier
    float ceiling = LabelSpace::NoCeiling;  // reference pixels; set in the template

    // Before the first frame: the multiplier, shown as "x4".
    void Init(int arg);
    void Start() override;
    // While it drifts, it passes behind other labels it would cover.
    void Update() override;

    bool Placed() const { return placed_; }
    bool Popping() const { return popping_; }
    // Where it stands at full size, for keeping others clear of it.
    LabelSpace::Box Box() const;

private:
    Routine Run();
    void PlaceClear();
    ScoreLabel* Partner() const;

    bool placed_ = false;
    bool popping_ = false;
    float risePerFrame_ = 0;  // world units, while the drift runs
};

}  // namespace tess
