#include "score/StatView.h"

#include "match/Data.h"
#include "platform/ui/Text.h"

namespace tess {

void StatView::Awake() {
    UpdateUI();
    Data::OnScoreUpdated().Subscribe(this, &StatView::UpdateUI);
}

void StatView::UpdateUI() {
    // A visible placeholder: a concrete view that forgot its override shows up at once on screen.
    if (textMesh) textMesh->text = "Override UpdateUI";
}

}  // namespace tess
