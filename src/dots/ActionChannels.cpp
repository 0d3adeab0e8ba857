#include "dots/ActionChannels.h"

#include "dots/CompleteSelectionAction.h"
#include "dots/DeselectedDotAction.h"
#include "dots/SelectedDotAction.h"
#include "dots/TryDeselectDotAction.h"
#include "dots/TrySelectDotAction.h"
#include "platform/core/ServiceContext.h"

namespace tess {

void ActionChannels::ResetProcessState() {
    TrySelectDotAction::ResetProcessState();
    TryDeselectDotAction::ResetProcessState();
    SelectedDotAction::ResetProcessState();
    DeselectedDotAction::ResetProcessState();
    CompleteSelectionAction::ResetProcessState();
}

namespace {
// Tests start every case from the state of a fresh process.
[[maybe_unused]] const bool resetsWithTests = ServiceContext::OnReset(&ActionChannels::ResetProcessState);
}  // namespace

}  // namespace tess
