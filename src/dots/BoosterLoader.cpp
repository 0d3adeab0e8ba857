/*
 * Listens for completed chains only while enabled, and adds each accepted chain's charge to the
 * booster it shares with its owner.
 */
#include "dots/BoosterLoader.h"

#include <utility>

#include "dots/CompleteSelectionAction.h"

namespace tess {

void BoosterLoader::SetBooster(std::shared_ptr<Booster> arg) {
    booster = std::move(arg);
}

void BoosterLoader::OnEnable() {
    CompleteSelectionAction::AddPerformListener(this, &BoosterLoader::OnCompleteSelection);
}

void BoosterLoader::OnDisable() {
    CompleteSelectionAction::RemovePerformListener(this, &BoosterLoader::OnCompleteSelection);
}

void BoosterLoader::OnCompleteSelection(const Selection& selection) {
    // A full booster takes no further charge, so onReady is called once per filling.
    if (!booster || selection.size() < 2 || booster->IsReady()) return;
    Charge(*booster, selection);
}

void BoosterLoader::Charge(Booster& booster, const Selection& selection) {
    // With perItem 0.05 and perSelection 0.1, a chain of four adds 0.3.
    booster.load += booster.stats.perItem * static_cast<float>(selection.size()) + booster.stats.perSelection;
    if (booster.IsReady() && booster.onReady) booster.onReady();
}

}  // namespace tess
