#pragma once

#include <memory>

#include "match/Dot.h"

namespace tess {

// The chain of dots the player is building, in chain order. It holds the grid's own dots, so a dot is
// recognised by identity.
class Selection : public DotList {
public:
    using DotList::DotList;

    // True once the chain has closed a loop back to its first dot.
    bool isLocked = false;

    bool IsLocked() const { return isLocked; }
    void SetIsLocked(bool locked) { isLocked = locked; }
    bool IsEmpty() const { return empty(); }

    // The type of the first dot, or -1 for an empty chain.
    int GetType() const;
    // Call with the dot about to join: returning to the first dot of a chain of four or more locks the
    // chain, any other dot unlocks it.
    void UpdateLocking(const std::shared_ptr<Dot>& dot);
};

}  // namespace tess
