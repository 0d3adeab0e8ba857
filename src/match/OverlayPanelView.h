#pragma once

#include "match/Singleton.h"

namespace tess {

class Graphic;

// A full-screen image that swallows every pointer event while it is enabled. Up from the first frame of
// its scene until someone lowers it.
class OverlayPanelView : public Singleton<OverlayPanelView> {
public:
    Graphic* view = nullptr;

    void Awake() override;
    void SetState(bool state);
    bool State() const;
};

}  // namespace tess
