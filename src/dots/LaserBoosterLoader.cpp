/*
 * Ties the charge to one dot type, held in the booster's data.
 */
#include "dots/LaserBoosterLoader.h"

namespace tess {

void LaserBoosterLoader::OnCompleteSelection(const Selection& selection) {
    if (!booster || selection.size() < 2 || booster->IsReady()) return;
    const int type = selection.GetType();
    const int* charging = std::any_cast<int>(&booster->data);
    // The new colour's first chain still counts, as Charge runs after this reset.
    if (!charging || *charging != type) booster->load = 0;
    booster->data = type;
    Charge(*booster, selection);
}

}  // namespace tess
