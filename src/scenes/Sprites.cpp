#include "scenes/Sprites.h"

#include <array>

#include "art/ArtAtlas.h"
#include "art/ArtLibrary.h"
#include "platform/ui/Sprite.h"

namespace tess {

const std::shared_ptr<Sprite>& Sprites::Get(ArtId id) {
    static std::array<std::shared_ptr<Sprite>, kArtCount> cache;
    auto& slot = cache[static_cast<size_t>(id)];
    // The board's images come from one atlas, so a whole board draws in one batch.
    const auto place = ArtAtlas::BoardPlace(id);
    const std::shared_ptr<Texture>& texture = place ? ArtAtlas::BoardTexture() : ArtLibrary::Get(id);
    // Made again when the art was cleared, so a sprite never shows a texture it no longer holds.
    if (!slot || slot->texture() != texture) {
        NineSlice b = ArtLibrary::Border(id);
        SpriteBorder border{float(b.left), float(b.bottom), float(b.right), float(b.top)};
        Rect rect{};
        if (place) rect = {float(place->x), float(place->y), float(place->width), float(place->height)};
        slot = Sprite::Create(texture, rect, {0.5f, 0.5f}, border);
    }
    return slot;
}

}  // namespace tess
