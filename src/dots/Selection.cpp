/*
 * Reports a chain's type and detects the dot that closes a loop.
 */
#include "dots/Selection.h"

namespace tess {

int Selection::GetType() const {
    if (empty() || !front()) return -1;
    return front()->type;
}

void Selection::UpdateLocking(const std::shared_ptr<Dot>& dot) {
    isLocked = size() > 3 && dot && front() == dot;
}

}  // namespace tess
