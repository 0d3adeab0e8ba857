#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/ui/Image.h"
#include "visual/BackgroundViewSet.h"

namespace tess {

// Picks one of its sets at random when created (engine generator, never the match's sequence) and
// shows its three sprites together. Absent views are skipped.
class BackgroundView : public Behaviour {
public:
    Image* mainView = nullptr;
    Image* topView = nullptr;
    Image* bottomView = nullptr;
    std::vector<BackgroundViewSet> sets;

    void Awake() override;
};

}  // namespace tess
