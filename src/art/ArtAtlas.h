#pragma once

#include <memory>
#include <optional>

#include "art/ArtId.h"
#include "platform/render/Texture.h"

namespace tess {

// Where an image sits on an atlas texture, in texture pixels from the top left.
struct AtlasPlace {
    int x = 0, y = 0, width = 0, height = 0;
};

// The board's images (empty cell, tile, highlight and the seven tile marks) packed on one texture, so
// a whole board draws as one batch. Each image keeps a gutter of its own edge texels around it, so
// filtering at its edges samples what it would sample alone. The texture is deferred like the
// library's: its pixels are drawn when first read.
class ArtAtlas {
public:
    static constexpr int Gutter = 4;

    // Where `id` sits on the board atlas, or nullopt for images that are not on it.
    static std::optional<AtlasPlace> BoardPlace(ArtId id);
    static const std::shared_ptr<Texture>& BoardTexture();
    static int BoardWidth();
    static int BoardHeight();
    // Drops the cached texture (tests); textures already handed out stay valid.
    static void Clear();
};

}  // namespace tess
