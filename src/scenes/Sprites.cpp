#include "scenes/Sprites.h"

#include <array>

#include "art/ArtLibrary.h"
#include "platform/ui/Sprite.h"

namespace tess {

const std::shared_ptr<Sprite>& Sprites::Get(ArtId id) {
    static std::array<std::shared_ptr<Sprite>, kArtCount> cache;
    auto& slot = cache[static_cast<size_t>(id)];
    // The library may have been cleared since (tests do): a sprite of an old texture would never be drawn
    // from the library's own.
    std::shared_ptr<Texture> texture = ArtLibrary::Get(id);
    if (!slot || slot->texture() != texture) {
        NineSlice b = ArtLibrary::Border(id);
        SpriteBorder border{float(b.left), float(b.bottom), float(b.right), float(b.top)};
        slot = Sprite::Create(std::move(texture), {}, {0.5f, 0.5f}, border);
    }
    return slot;
}

}  // namespace tess
