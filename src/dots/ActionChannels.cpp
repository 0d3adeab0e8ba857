#include "dots/ActionChannels.h"

#include "dots/CompleteSelectionAction.h"
#include "dots/DeselectedDotAction.h"
#include "dots/SelectedDotAction.h"
#include "dots/TryDeselectDotAction.h"
#include "dots/TrySelectDotAction.h"

namespace tess {

void ActionChannels::ResetForTests() {
    TrySelectDotAction::ResetForTests();
    TryDeselectDotAction::ResetForTests();
    SelectedDotAction::ResetForTests();
    DeselectedDotAction::ResetForTests();
    CompleteSelectionAction::ResetForTests();
}

}  // namespace tess
