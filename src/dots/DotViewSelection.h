#pragma once

#include <memory>

#include "dots/Selection.h"
#include "match/Dot.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Vec2.h"
#include "platform/ui/PointerEvents.h"

namespace tess {

// Sits on the view of one dot and turns pointer gestures into the dot channels: pressing on a dot
// starts a chain, entering a dot with the pointer held offers it to the chain, leaving the last dot
// back toward the one before it takes it off, and releasing completes the chain. It never changes the
// chain itself; whoever listens to the try-actions does.
class DotViewSelection : public Behaviour,
                         public IPointerDownHandler,
                         public IPointerUpHandler,
                         public IPointerEnterHandler,
                         public IPointerExitHandler {
public:
    std::shared_ptr<Selection> selection;  // one chain shared by every dot view
    std::shared_ptr<Dot> dot;              // the dot this view shows

    void Init(std::shared_ptr<Dot> aDot, std::shared_ptr<Selection> aSelection);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

    // The direction of arg snapped to one of eight: a diagonal (components +-1, not normalised) when
    // the two axes are within 0.2 of each other, else the stronger axis.
    static Vec2 GetClampedVector(Vec2 arg);
};

}  // namespace tess
