/*
 * Adds a sprite change to the base button's update, made only when the charged dot type changes.
 */
#include "dots/LaserBoosterButton.h"

#include <any>
#include <string>

#include "platform/core/Log.h"
#include "platform/ui/Image.h"

namespace tess {

void LaserBoosterButton::UpdateView(const Booster& booster) {
    BoosterButton::UpdateView(booster);
    const int* type = std::any_cast<int>(&booster.data);
    if (!type || *type == color) return;
    // Stored before the range check, so a type without a sprite is warned about once, not every
    // frame.
    color = *type;
    if (color < 0 || color >= static_cast<int>(loadingSprites.size())) {
        Log::Warning("laser button has no loading sprite for dot type " + std::to_string(color));
        return;
    }
    if (loading) loading->sprite = loadingSprites[color];
}

}  // namespace tess
