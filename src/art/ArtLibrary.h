#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "art/ArtId.h"
#include "platform/render/Texture.h"

namespace tess {

// The game's own art, drawn procedurally from signed-distance shapes the first time each image is asked
// for and cached from then on. Generation is deterministic: the same bytes on every run. Textures are
// straight-alpha RGBA8 with linear filtering; transparent pixels carry their neighbours' colour so
// scaled edges stay clean.
class ArtLibrary {
public:
    // The cached texture. Its pixels are drawn the first time they are read (a backend uploading it,
    // a screenshot), not when it is handed out.
    static std::shared_ptr<Texture> Get(ArtId id);
    // Recommended 9-slice border in texture pixels (empty for images that simply stretch).
    static NineSlice Border(ArtId id);
    static const ArtInfo& Info(ArtId id);
    static std::string_view Name(ArtId id) { return Info(id).name; }
    // The id whose name is `name` ("IconPause"), for scene descriptions that name art by string.
    static std::optional<ArtId> Find(std::string_view name);

    // A freshly drawn texture, bypassing the cache (tools, tests).
    static std::shared_ptr<Texture> Generate(ArtId id);
    // Drops the cache; textures already handed out stay valid.
    static void Clear();
};

}  // namespace tess
