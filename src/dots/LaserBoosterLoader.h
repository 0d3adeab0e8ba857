#pragma once

#include "dots/BoosterLoader.h"

namespace tess {

// Charges the laser for one colour: a chain of another colour starts the charge again for that one.
class LaserBoosterLoader : public BoosterLoader {
public:
    void OnCompleteSelection(const Selection& selection) override;
};

}  // namespace tess
