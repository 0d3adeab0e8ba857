#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "platform/core/Vec3.h"

namespace tess {

// Walks its object through a list of local positions and back to the first, for ever, each leg a
// timed linear move from wherever the object is to the next point.
class PositionPingPong : public Behaviour {
public:
    struct PositionData {
        Vec3 position;                 // local position
        float moveToWithDuration = 0;  // seconds to get there; 0 or less jumps there
    };

    std::vector<PositionData> points;

    void Start() override;

private:
    Routine Walk();
};

}  // namespace tess
