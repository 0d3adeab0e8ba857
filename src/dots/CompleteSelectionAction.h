#pragma once

#include "dots/Action.h"
#include "dots/Selection.h"
#include "dots/SelectionEvent.h"

namespace tess {

// Announces a finished chain (the pointer was released); boosters charge from it.
class CompleteSelectionAction : public Action<CompleteSelectionAction, SelectionEvent, Selection> {
protected:
    CompleteSelectionAction() = default;
};

}  // namespace tess
