/*
 * Colours a tile and its optional mark from the palette whenever the tile is enabled, so
 * colorIndex must be set before activation.
 */
#include "board/ItemView.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"

namespace tess {

void ItemView::Awake() {
    image_ = gameObject().GetComponent<Image>();
}

void ItemView::OnEnable() {
    // An index outside the palette leaves the previous colours in place.
    if (colorIndex < 0 || colorIndex >= static_cast<int>(colors.size())) return;
    const size_t index = static_cast<size_t>(colorIndex);
    color = colors[index];
    if (image_) image_->color = color;
    if (mark) {
        if (index < markSprites.size() && markSprites[index]) mark->sprite = markSprites[index];
        mark->color = MarkColor(color);
    }
}

Color ItemView::MarkColor(Color tile) {
    const float luminance = 0.2126f * tile.r + 0.7152f * tile.g + 0.0722f * tile.b;
    // Pure green (0.7152) is darkened to 0.45 green; pure blue (0.0722) moves 60% towards white.
    if (luminance > 0.4f) return Color(tile.r * 0.45f, tile.g * 0.45f, tile.b * 0.45f, 1.0f);
    return Color::Lerp(tile, Color::White(), 0.6f).WithAlpha(1.0f);
}

}  // namespace tess
