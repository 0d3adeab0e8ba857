#include "dots/ActionChannels.h"

#include "dots/CompleteSelectionAction.h"
#include "dots/DeselectedDotAction.h"
#include "dots/SelectedDotAction.h"
#include "dots/TryDeselectDotAction.h"
#include "dots/TrySelectDotAction.h"
#include "platform/core/ServiceContext.h"

namespace tess {

void ActionChannels::ResetForTests() {
    TrySelectDotAction::ResetForTests();
    TryDeselectDotAction::ResetForTests();
    SelectedDotAction::ResetForTests();
    DeselectedDotAction::ResetForTests();
    CompleteSelectionAction::ResetForTests();
}

namespace {
// Tests start every case from the state of a fresh process.
[[maybe_unused]] const bool resetsWithTests = ServiceContext::OnReset(&ActionChannels::ResetForTests);
}  // namespace

}  // namespace tess
