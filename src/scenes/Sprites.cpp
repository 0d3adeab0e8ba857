#include "scenes/Sprites.h"

#include <array>

#include "art/ArtLibrary.h"
#include "platform/ui/Sprite.h"

namespace tess {

const std::shared_ptr<Sprite>& Sprites::Get(ArtId id) {
    static std::array<std::shared_ptr<Sprite>, kArtCount> cache;
    auto& slot = cache[static_cast<size_t>(id)];
    // Made again when the art library was cleared, so a sprite never shows a texture it no longer holds.
    if (!slot || slot->texture() != ArtLibrary::Get(id)) {
        NineSlice b = ArtLibrary::Border(id);
        SpriteBorder border{float(b.left), float(b.bottom), float(b.right), float(b.top)};
        slot = Sprite::Create(ArtLibrary::Get(id), {}, {0.5f, 0.5f}, border);
    }
    return slot;
}

}  // namespace tess
