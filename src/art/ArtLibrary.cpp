/*
 * Maps art ids to a compile-time table of sizes, borders and names, and to the routines that draw
 * them. The process shares one mutex-guarded array of textures, one slot per id, filled on demand.
 * A filled slot holds a deferred texture whose callback tries the disk cache and falls back to
 * drawing, so looking up a texture costs little until its pixels are read. Out-of-range ids are
 * turned away before the table or the array is indexed.
 */
#include "art/ArtLibrary.h"

#include <array>
#include <mutex>

#include "art/ArtCache.h"
#include "art/HexArt.h"
#include "art/IconArt.h"
#include "art/MarkArt.h"
#include "art/PromoArt.h"
#include "art/ShapeArt.h"
#include "platform/core/ServiceContext.h"

namespace tess {
namespace {

constexpr int kHexW = HexArt::kWidth, kHexH = HexArt::kHeight;
constexpr int kMark = MarkArt::kMarkSize, kIcon = IconArt::kSize, kPromo = PromoArt::kSize;
// Corners keep their radius plus the antialiased ramp.
constexpr int kRectBorder = int(ShapeArt::kRectRadius) + 4;
// Slices are measured from the texture's edge, not the body's, so the shadow margin counts too: 28
// + 40 + 4 = 72.
constexpr int kPanelBorder = ShapeArt::kPanelMargin + int(ShapeArt::kPanelRadius) + 4;
// The shadow's rounded corners sit lower than the body's, so the top slice reaches further down.
constexpr int kPanelBorderTop = kPanelBorder + ShapeArt::kPanelShadowDrop;
// Half of 128 is 64. The top and bottom slices take one less, because 64 + 64 would use up the
// full height and leave no rows to stretch; 63 + 63 leaves two.
constexpr int kPillBorder = ShapeArt::kPillHeight / 2;

constexpr ArtInfo Icon(const char* name) {
    return {name, kIcon, kIcon, {}, 0, true};
}
constexpr ArtInfo Mark(const char* name) {
    return {name, kMark, kMark, {}, 0, true};
}
constexpr ArtInfo Promo(const char* name) {
    return {name, kPromo, kPromo, {}, 0, false};
}

// Indexed directly by id, so rows must stay in the enum's order. A missing row would still
// compile, shifting the later ones and leaving a null name at the end for Find to compare. Width
// and height must also match what Draw produces: pixels of another size are not stored on disk.
constexpr std::array<ArtInfo, kArtCount> kInfo = {{
    {"HexCell", kHexW, kHexH, {}, 0, false},
    {"HexTile", kHexW, kHexH, {}, 0, true},
    {"HexHighlight", kHexW, kHexH, {}, 0, true},
    {"HexGlow", HexArt::kGlowSize, HexArt::kGlowSize, {}, 64, true},
    Mark("TileMark0"),
    Mark("TileMark1"),
    Mark("TileMark2"),
    Mark("TileMark3"),
    Mark("TileMark4"),
    Mark("TileMark5"),
    Mark("TileMark6"),
    {"RoundedRect",
     ShapeArt::kRectSize,
     ShapeArt::kRectSize,
     {kRectBorder, kRectBorder, kRectBorder, kRectBorder},
     0,
     true},
    {"RoundedRectOutline",
     ShapeArt::kRectSize,
     ShapeArt::kRectSize,
     {kRectBorder, kRectBorder, kRectBorder, kRectBorder},
     0,
     true},
    {"Circle", ShapeArt::kCircleSize, ShapeArt::kCircleSize, {}, 0, true},
    {"Panel",
     ShapeArt::kPanelSize,
     ShapeArt::kPanelSize,
     {kPanelBorder, kPanelBorderTop, kPanelBorder, kPanelBorder},
     ShapeArt::kPanelMargin,
     true},
    // Caps sliced at the round ends' equator: taller than 128 the ends become straight sides with
    // round corners; shorter, draw the object scaled so the ends stay round.
    {"Pill",
     ShapeArt::kPillWidth,
     ShapeArt::kPillHeight,
     {kPillBorder, kPillBorder - 1, kPillBorder, kPillBorder - 1},
     0,
     true},
    {"Dot", MarkArt::kDotSize, MarkArt::kDotSize, {}, 0, true},
    {"Sparkle", MarkArt::kSparkleSize, MarkArt::kSparkleSize, {}, 0, true},
    Icon("IconPause"),
    Icon("IconPlay"),
    Icon("IconTrash"),
    Icon("IconShuffle"),
    Icon("IconBomb"),
    Icon("IconSoundOn"),
    Icon("IconSoundOff"),
    Icon("IconStar"),
    Icon("IconClose"),
    Icon("IconNext"),
    Icon("IconPrev"),
    Icon("IconClock"),
    Icon("IconHome"),
    Icon("IconTrophy"),
    Icon("IconCheck"),
    {"BackgroundGradient", ShapeArt::kGradientWidth, ShapeArt::kGradientHeight, {}, 0, false},
    Promo("PromoPimlo1"),
    Promo("PromoPimlo2"),
    Promo("PromoPimlo3"),
    Promo("PromoQuorvel1"),
    Promo("PromoQuorvel2"),
    Promo("PromoQuorvel3"),
    Promo("LogoTessaroo"),
}};

Raster Draw(ArtId id) {
    switch (id) {
        case ArtId::HexCell:
            return HexArt::Cell();
        case ArtId::HexTile:
            return HexArt::Tile();
        case ArtId::HexHighlight:
            return HexArt::Highlight();
        case ArtId::HexGlow:
            return HexArt::Glow();
        case ArtId::TileMark0:
        case ArtId::TileMark1:
        case ArtId::TileMark2:
        case ArtId::TileMark3:
        case ArtId::TileMark4:
        case ArtId::TileMark5:
        case ArtId::TileMark6:
            // Relies on the marks being consecutive in the enum: TileMark6 minus TileMark0 gives
            // index 6.
            return MarkArt::Mark(int(id) - int(ArtId::TileMark0));
        case ArtId::RoundedRect:
            return ShapeArt::RoundedRect();
        case ArtId::RoundedRectOutline:
            return ShapeArt::RoundedRectOutline();
        case ArtId::Circle:
            return ShapeArt::Circle();
        case ArtId::Panel:
            return ShapeArt::Panel();
        case ArtId::Pill:
            return ShapeArt::Pill();
        case ArtId::Dot:
            return MarkArt::Dot();
        case ArtId::Sparkle:
            return MarkArt::Sparkle();
        case ArtId::BackgroundGradient:
            return ShapeArt::BackgroundGradient();
        case ArtId::PromoPimlo1:
        case ArtId::PromoPimlo2:
        case ArtId::PromoPimlo3:
            return PromoArt::Pimlo(int(id) - int(ArtId::PromoPimlo1));
        case ArtId::PromoQuorvel1:
        case ArtId::PromoQuorvel2:
        case ArtId::PromoQuorvel3:
            return PromoArt::Quorvel(int(id) - int(ArtId::PromoQuorvel1));
        case ArtId::LogoTessaroo:
            return PromoArt::Logo();
        default:
            // Icons share this branch, but so does any new id without its own case; if it isn't an
            // icon, it comes out as an empty raster.
            return IconArt::Icon(id);
    }
}

// The mutex guards the slots, not the drawing of pixels.
struct Cache {
    std::mutex mutex;
    std::array<std::shared_ptr<Texture>, kArtCount> textures;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

bool Valid(ArtId id) {
    return int(id) < kArtCount;
}  // the underlying type is unsigned

}  // namespace

const ArtInfo& ArtLibrary::Info(ArtId id) {
    // Static because a reference to it is returned; callers get zero sizes and an empty name for a
    // bad id.
    static constexpr ArtInfo kNone = {"", 0, 0, {}, 0, false};
    return Valid(id) ? kInfo[size_t(id)] : kNone;
}

NineSlice ArtLibrary::Border(ArtId id) {
    return Info(id).border;
}

std::optional<ArtId> ArtLibrary::Find(std::string_view name) {
    for (int i = 0; i < kArtCount; ++i) {
        // The string_view operand makes this compare characters, not pointers; case matters.
        if (kInfo[size_t(i)].name == name) return ArtId(i);
    }
    return std::nullopt;
}

std::shared_ptr<Texture> ArtLibrary::Generate(ArtId id) {
    if (!Valid(id)) return nullptr;
    // Skips the disk cache as well as the shared slots, so each call draws anew.
    return Draw(id).ToTexture();
}

std::shared_ptr<Texture> ArtLibrary::Get(ArtId id) {
    if (!Valid(id)) return nullptr;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto& slot = cache.textures[size_t(id)];
    if (!slot) {
        // The size is known without drawing; the pixels are drawn when a backend (or a screenshot)
        // first asks for them, so a run that never draws never pays for them.
        const ArtInfo& info = Info(id);
        // The callback may run long after this call returns. It can hold `info` by reference only
        // because the table is static, and it takes no lock on the slots.
        slot = Texture::CreateDeferred(info.width, info.height, [id, &info] {
            return ArtCache::ReadOrDraw(info.name, info.width, info.height, [id] { return Draw(id).ToRgba8(); });
        });
    }
    return slot;
}

void ArtLibrary::Prepare(std::initializer_list<ArtId> ids) {
    // Get releases the mutex before the pixels are read, so a slow drawing doesn't block other
    // lookups. Invalid ids give null and are skipped.
    for (ArtId id : ids)
        if (auto t = Get(id)) (void)t->Pixels();
}

void ArtLibrary::Clear() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    // Only the library's references go; entries on disk stay. The next Get for an id makes a new
    // texture object, distinct from any still held elsewhere.
    cache.textures.fill(nullptr);
}

namespace {
// Put back with every other process-wide state (ServiceContext::ResetStatics): a run starts on fresh art.
[[maybe_unused]] const bool resets = ServiceContext::OnReset(&ArtLibrary::Clear);
}  // namespace

}  // namespace tess
