#pragma once

#include <memory>

#include "dots/Booster.h"
#include "dots/Selection.h"
#include "platform/core/Behaviour.h"

namespace tess {

// Charges its booster from every completed chain of two dots or more, while it is switched on (and
// the completion channel is).
class BoosterLoader : public Behaviour {
public:
    std::shared_ptr<Booster> booster;

    void SetBooster(std::shared_ptr<Booster> arg);

    void OnEnable() override;
    void OnDisable() override;

    virtual void OnCompleteSelection(const Selection& selection);

protected:
    // Adds the charge of one chain and calls onReady when it fills the booster.
    static void Charge(Booster& booster, const Selection& selection);
};

}  // namespace tess
