/*
 * Takes a slot by compare-and-swap; a failed swap reloads busy, so the limit holds.
 */
#include "server/api/PasswordGate.h"

namespace tess::server {

PasswordGate::Slot PasswordGate::TryEnter() {
    size_t busy = busy_.load();
    while (busy < slots_)
        if (busy_.compare_exchange_weak(busy, busy + 1)) return Slot(this);
    return Slot(nullptr);
}

}  // namespace tess::server
