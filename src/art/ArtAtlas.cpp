/*
 * Works out once where each board image goes, from the library's table of sizes, and keeps that
 * layout for the life of the process. Place lookups, the texture's size and the drawing all read
 * this one layout, so coordinates can be used before a pixel exists and still match what is drawn
 * later. The texture itself is shared state behind a mutex, made on first request and dropped by a
 * reset, which leaves the layout alone.
 */
#include "art/ArtAtlas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "art/ArtCache.h"
#include "art/ArtLibrary.h"
#include "platform/core/ServiceContext.h"

namespace tess {

namespace {

constexpr std::array<ArtId, 10> kBoardArt = {
    ArtId::HexCell,   ArtId::HexTile,   ArtId::HexHighlight, ArtId::TileMark0, ArtId::TileMark1,
    ArtId::TileMark2, ArtId::TileMark3, ArtId::TileMark4,    ArtId::TileMark5, ArtId::TileMark6,
};
constexpr int kMaxWidth = 1024;

struct Layout {
    std::array<std::optional<AtlasPlace>, kArtCount> places;
    int width = 0, height = 0;
};

// Shelves left to right, top to bottom, in the listed order; sizes come from the library's table, so
// the layout is known without drawing anything.
const Layout& TheLayout() {
    static const Layout layout = [] {
        Layout l;
        int x = 0, y = 0, shelf = 0;
        for (ArtId id : kBoardArt) {
            const ArtInfo& info = ArtLibrary::Info(id);
            const int w = info.width + 2 * ArtAtlas::Gutter, h = info.height + 2 * ArtAtlas::Gutter;
            // An image 248 wide takes 256 with its gutters, so four fill a shelf of 1024 exactly
            // and a fifth starts the next. An image too wide for any shelf is still placed, and
            // widens the atlas.
            if (x + w > kMaxWidth) {
                x = 0;
                y += shelf;
                shelf = 0;
            }
            l.places[size_t(id)] = AtlasPlace{x + ArtAtlas::Gutter, y + ArtAtlas::Gutter, info.width, info.height};
            x += w;
            shelf = std::max(shelf, h);
            l.width = std::max(l.width, x);
        }
        // The last shelf was never added to y, so its height is added here.
        l.height = y + shelf;
        return l;
    }();
    return layout;
}

// Copies the image into place and repeats its outermost texels across the gutter.
void Blit(std::vector<uint8_t>& atlas, int atlasWidth, const Texture& image, const AtlasPlace& at) {
    const std::vector<uint8_t>& src = image.Pixels();
    const int g = ArtAtlas::Gutter;
    for (int y = -g; y < at.height + g; ++y) {
        // For a height of 100, rows -4 to -1 read row 0 and rows 100 to 103 read row 99.
        const int sy = std::clamp(y, 0, at.height - 1);
        for (int x = -g; x < at.width + g; ++x) {
            const int sx = std::clamp(x, 0, at.width - 1);
            std::memcpy(&atlas[(size_t(at.y + y) * atlasWidth + size_t(at.x + x)) * 4],
                        &src[(size_t(sy) * at.width + size_t(sx)) * 4], 4);
        }
    }
}

std::vector<uint8_t> DrawBoardAtlas() {
    const Layout& l = TheLayout();
    std::vector<uint8_t> pixels(size_t(l.width) * l.height * 4, 0);
    // The layout was filled from this same list, so each place dereferenced here is set.
    for (ArtId id : kBoardArt) Blit(pixels, l.width, *ArtLibrary::Generate(id), *l.places[size_t(id)]);
    return pixels;
}

struct Cache {
    std::mutex mutex;
    std::shared_ptr<Texture> board;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

std::optional<AtlasPlace> ArtAtlas::BoardPlace(ArtId id) {
    if (int(id) >= kArtCount) return std::nullopt;
    return TheLayout().places[size_t(id)];
}

int ArtAtlas::BoardWidth() {
    return TheLayout().width;
}

int ArtAtlas::BoardHeight() {
    return TheLayout().height;
}

const std::shared_ptr<Texture>& ArtAtlas::BoardTexture() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    if (!cache.board)
        cache.board = Texture::CreateDeferred(BoardWidth(), BoardHeight(), [] {
            // Runs after the lock may be gone, and needs only the layout, not the cache.
            return ArtCache::ReadOrDraw("BoardAtlas", BoardWidth(), BoardHeight(), DrawBoardAtlas);
        });
    return cache.board;
}

void ArtAtlas::Clear() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.board.reset();
}

namespace {
// Put back with every other process-wide state (ServiceContext::ResetStatics).
[[maybe_unused]] const bool resets = ServiceContext::OnReset(&ArtAtlas::Clear);
}  // namespace

}  // namespace tess
