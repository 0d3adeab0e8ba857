/*
 * Finds font files, opens them through SDL_ttf and packs their glyphs, as white pixels with
 * varying alpha, into one atlas per file. Get resolves a path and returns a cached face or builds
 * one; Glyph then looks a character up, or renders it, crops it to its ink and inserts it into the
 * atlas. Fonts of one file share both the SDL_ttf face and the atlas. Sizes and styles therefore
 * take turns on the face through Use(), and a font compares reset counts before it relies on
 * glyphs placed earlier.
 */
#include "platform/ui/Font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/core/ServiceContext.h"

namespace tess {

namespace {

constexpr int Padding = 1;  // transparent border around each glyph so linear filtering never bleeds
constexpr uint8_t Blank[4] = {255, 255, 255, 0};  // transparent white: filtered edges do not darken
// The number of cached faces at which Get trims first. It is not a hard cap: faces still held
// elsewhere stay, so the list can grow past it.
constexpr size_t KeepUnusedFaces = 48;

uint64_t atlasChanges = 0;
int64_t glyphRenders = 0;

// Where fonts-dejavu-core and other distributions put their fonts.
constexpr const char* FontFolders[] = {
    "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
    "/usr/share/fonts/truetype",        "/usr/local/share/fonts",  "/usr/share/fonts",
};

bool IsFile(const std::string& p) {
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

std::string FindInFolders(const std::string& fileName) {
    for (const char* folder : FontFolders) {
        std::string candidate = std::string(folder) + "/" + fileName;
        if (IsFile(candidate)) return candidate;
    }
    return {};
}

}  // namespace

struct Font::SharedFace {
    TTF_Font* font = nullptr;
    int pixelSize = 0, flags = TTF_STYLE_NORMAL;
    // Once SDL_ttf has been shut down, the FreeType library behind the face is gone, so closing
    // the face then is skipped.
    ~SharedFace() {
        if (font && TTF_WasInit()) TTF_CloseFont(font);
    }
};

namespace {

// Files are held weakly, so an SDL_ttf face closes with the last Font using it. Atlases are held
// strongly, so one keeps its pixels even after its faces were trimmed.
struct FontCache {
    std::map<std::string, std::string, std::less<>> resolved;
    std::map<std::string, std::weak_ptr<Font::SharedFace>> files;
    std::map<std::string, std::shared_ptr<GlyphAtlas>> atlases;
    std::vector<std::shared_ptr<Font>> faces;  // most recently made last
    std::set<std::string> reported;
};

FontCache& Cache() {
    return ServiceContext::Current().Get<FontCache>();
}

bool EnsureTtf() {
    // Runs once per process; a failed start is remembered and not tried again.
    static bool ok = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        Log::Error(std::string("SDL_ttf init failed: ") + TTF_GetError());
        return false;
    }();
    return ok;
}

}  // namespace

// ---- GlyphAtlas ----

GlyphAtlas::GlyphAtlas() : texture_(std::make_shared<Texture>(1, 1)) {
    texture_->Resize(InitialSize, InitialSize, Blank);
}

uint64_t GlyphAtlas::ChangeCount() {
    return atlasChanges;
}

// Doubles the height up to the limit, then the width: 512x512, 512x1024, 512x2048, 1024x2048,
// 2048x2048. Faces keep their cached pixel positions across this, so it relies on Resize leaving
// old pixels in place; only coordinates divided by the texture size change, hence a new generation
// but no reset.
void GlyphAtlas::Grow() {
    const int w = texture_->Width(), h = texture_->Height();
    if (h < MaxSize)
        texture_->Resize(w, h * 2, Blank);
    else
        texture_->Resize(w * 2, h, Blank);
    ++generation_;
    ++atlasChanges;
}

void GlyphAtlas::Restart() {
    texture_->Resize(InitialSize, InitialSize, Blank);
    std::vector<uint8_t>& px = texture_->MutablePixels();
    // Clears every pixel by hand, since growth counts on Resize keeping old contents. Insert does
    // not write the padding, so stale alpha left there would show around new glyphs.
    for (size_t i = 0; i < px.size(); i += 4) std::copy(Blank, Blank + 4, px.begin() + long(i));
    shelfY_ = shelfHeight_ = cursorX_ = 0;
    ++resets_;
    ++generation_;
    ++atlasChanges;
}

bool GlyphAtlas::Insert(const uint8_t* alpha, int width, int height, int pitch, int& x, int& y) {
    const int w = width + 2 * Padding, h = height + 2 * Padding;
    if (w > MaxSize || h > MaxSize) return false;
    // Ten rounds are enough in the worst case: four growths to full size, a restart, four growths
    // again and the round that fits.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The shelf has no room left in its width: with 512 pixels and the cursor at 505, a 10
        // pixel glyph needs 12 and opens a new shelf below the tallest glyph of this one.
        if (cursorX_ + w > texture_->Width()) {
            shelfY_ += shelfHeight_;
            cursorX_ = 0;
            shelfHeight_ = 0;
        }
        if (shelfY_ + h <= texture_->Height() && cursorX_ + w <= texture_->Width()) break;
        if (texture_->Width() >= MaxSize && texture_->Height() >= MaxSize)
            Restart();
        else
            Grow();
    }
    x = cursorX_ + Padding;
    y = shelfY_ + Padding;
    cursorX_ += w;
    shelfHeight_ = std::max(shelfHeight_, h);
    // Fetched only after the loop, because Grow and Restart resize the texture.
    std::vector<uint8_t>& px = texture_->MutablePixels();
    const int tw = texture_->Width();
    for (int row = 0; row < height; ++row) {
        uint8_t* dst = px.data() + (size_t(y + row) * tw + x) * 4;
        const uint8_t* src = alpha + size_t(row) * pitch;
        // Writes the alpha byte alone; the colour bytes are still white from the Blank fill.
        for (int col = 0; col < width; ++col) dst[col * 4 + 3] = src[col];
    }
    return true;
}

// ---- Font ----

const std::string& Font::Resolve(std::string_view path) {
    FontCache& cache = Cache();
    if (auto it = cache.resolved.find(path); it != cache.resolved.end()) return it->second;
    std::string found;
    const std::string requested(path);
    if (!requested.empty()) {
        if (IsFile(requested))
            found = requested;
        else
            found = FindInFolders(std::filesystem::path(requested).filename().string());
    }
    if (found.empty() && IsFile(DefaultPath)) found = DefaultPath;
    if (found.empty()) found = FindInFolders("DejaVuSans-Bold.ttf");
    if (found.empty()) found = FindInFolders("DejaVuSans.ttf");
    // The insert succeeds only the first time, so each missing path is warned about once.
    if (!requested.empty() && found != requested && cache.reported.insert(requested).second)
        Log::Warning("Font " + requested + " not found, using " + (found.empty() ? "nothing" : found));
    // An empty result is remembered too, so a font installed later is not noticed. Map nodes do
    // not move, which keeps the returned reference good as more paths are added.
    return cache.resolved.emplace(requested, found).first->second;
}

std::shared_ptr<Font> Font::Get(std::string_view path, int pixelSize, int style) {
    FontCache& cache = Cache();
    const std::string& file = Resolve(path);
    // Clamped before the lookup, so sizes 0 and 1 share one face.
    pixelSize = std::clamp(pixelSize, 1, 1000);
    // Compares the resolved file, so different requested paths that end at the same file share a
    // face.
    for (auto it = cache.faces.rbegin(); it != cache.faces.rend(); ++it)
        if ((*it)->pixelSize_ == pixelSize && (*it)->style_ == style && (*it)->path_ == file) return *it;
    if (cache.faces.size() >= KeepUnusedFaces) TrimCache();
    std::shared_ptr<GlyphAtlas>& atlas = cache.atlases[file];
    if (!atlas) atlas = std::make_shared<GlyphAtlas>();
    auto face = std::make_shared<Font>(file, pixelSize, style, atlas);
    cache.faces.push_back(face);
    return face;
}

void Font::TrimCache() {
    // A use count of 1 means the cache is the only owner.
    std::erase_if(Cache().faces, [](const std::shared_ptr<Font>& f) { return f.use_count() == 1; });
}

Font::Font(std::string path, int pixelSize, int style, std::shared_ptr<GlyphAtlas> atlas)
    : path_(std::move(path)), pixelSize_(pixelSize), style_(style), atlas_(std::move(atlas)) {
    atlasResets_ = atlas_->ResetCount();
    // A font that stops here or fails to open has no face and empty tables: its metrics and
    // kerning are zero and its glyphs have no width, so callers can still lay out text with it.
    if (path_.empty() || !EnsureTtf()) return;
    std::weak_ptr<SharedFace>& shared = Cache().files[path_];
    face_ = shared.lock();
    if (!face_) {
        TTF_Font* opened = TTF_OpenFont(path_.c_str(), pixelSize_);
        if (!opened) {
            if (Cache().reported.insert(path_).second)
                Log::Error("Cannot open font " + path_ + ": " + TTF_GetError());
            return;
        }
        face_ = std::make_shared<SharedFace>();
        face_->font = opened;
        face_->pixelSize = pixelSize_;
        shared = face_;
    }
    // The shared face may be set to another font's size, so it has to be switched before the
    // ascent and the other measures are read.
    TTF_Font* font = Use();
    ascent_ = TTF_FontAscent(font);
    descent_ = TTF_FontDescent(font);
    lineSkip_ = TTF_FontLineSkip(font);
    kerning_ = TTF_GetFontKerning(font) != 0;
    flatMetrics_.resize(FlatCount);
    flatMetricsKnown_.assign(FlatCount, 0);
    // 95 by 95 entries, 9025 in all, made only when the face has kerning.
    if (kerning_) flatKerning_.assign(FlatCount * FlatCount, UnknownKerning);
    // Digits and the signs of scores and times up front: the first time a counter shows a digit,
    // FreeType would otherwise allocate as it loads it in the middle of play.
    // Their kerning too: the face is shared with other sizes, and switching it back to this one
    // allocates.
    constexpr std::u32string_view Counters = U"0123456789+:,.x";
    for (char32_t c : Counters) Metrics(c);
    if (kerning_)
        for (char32_t a : Counters)
            for (char32_t b : Counters) Kerning(a, b);
}

Font::~Font() = default;

// Switches the shared face to this font's size and style, touching only what differs. The result
// is set up for this font only until another Font of the same file calls Use, so fetch it anew for
// each job instead of storing it.
TTF_Font* Font::Use() {
    if (!face_) return nullptr;
    if (face_->pixelSize != pixelSize_) {
        TTF_SetFontSize(face_->font, pixelSize_);
        face_->pixelSize = pixelSize_;
    }
    int flags = TTF_STYLE_NORMAL;
    if (style_ & FontStyleBold) flags |= TTF_STYLE_BOLD;
    if (style_ & FontStyleItalic) flags |= TTF_STYLE_ITALIC;
    if (face_->flags != flags) {
        TTF_SetFontStyle(face_->font, flags);
        face_->flags = flags;
    }
    return face_->font;
}

int64_t Font::RenderCount() {
    return glyphRenders;
}

const GlyphMetrics& Font::Metrics(char32_t code) {
    if (code >= FlatFirst && code < FlatEnd && !flatMetrics_.empty()) {
        const size_t i = code - FlatFirst;
        GlyphMetrics& m = flatMetrics_[i];
        if (!flatMetricsKnown_[i]) {
            if (TTF_Font* font = Use())
                TTF_GlyphMetrics32(font, Uint32(code), &m.minX, &m.maxX, &m.minY, &m.maxY, &m.advance);
            // Marked even when SDL_ttf gave nothing, so a failed query leaves zeros and is not
            // repeated.
            flatMetricsKnown_[i] = 1;
        }
        return m;
    }
    auto it = metrics_.find(code);
    if (it != metrics_.end()) return it->second;
    GlyphMetrics m;
    if (TTF_Font* font = Use())
        TTF_GlyphMetrics32(font, Uint32(code), &m.minX, &m.maxX, &m.minY, &m.maxY, &m.advance);
    return metrics_.emplace(code, m).first->second;
}

int Font::Kerning(char32_t previous, char32_t code) {
    // A previous character of 0 stands for none, as at the start of a run.
    if (!face_ || !kerning_ || previous == 0) return 0;
    if (previous >= FlatFirst && previous < FlatEnd && code >= FlatFirst && code < FlatEnd &&
        !flatKerning_.empty()) {
        // One row per previous character: for 'A' (65) then 'V' (86) the index is 33 * 95 + 54 =
        // 3189.
        int16_t& k = flatKerning_[(previous - FlatFirst) * FlatCount + (code - FlatFirst)];
        // Zero is a valid kerning, so a separate marker tells pairs not asked for yet.
        if (k == UnknownKerning)
            k = int16_t(TTF_GetFontKerningSizeGlyphs32(Use(), Uint32(previous), Uint32(code)));
        return k;
    }
    // The order of the pair matters, so the previous character takes the high 32 bits and the
    // current one the low.
    const uint64_t key = (uint64_t(previous) << 32) | code;
    auto it = kerningPairs_.find(key);
    if (it != kerningPairs_.end()) return it->second;
    const int k = TTF_GetFontKerningSizeGlyphs32(Use(), Uint32(previous), Uint32(code));
    kerningPairs_.emplace(key, k);
    return k;
}

void Font::Prepare(std::string_view chars, bool glyphs) {
    // Printable ASCII only, each once (the flat tables hold them without a heap call later).
    bool wanted[FlatCount] = {};
    // The cast to uint8_t keeps bytes of 0x80 and above from turning negative where char is
    // signed; the bytes of multi-byte UTF-8 characters are thus skipped.
    for (const char ch : chars)
        if (char32_t(uint8_t(ch)) >= FlatFirst && char32_t(uint8_t(ch)) < FlatEnd)
            wanted[uint8_t(ch) - FlatFirst] = true;
    for (size_t i = 0; i < FlatCount; ++i) {
        if (!wanted[i]) continue;
        Metrics(FlatFirst + char32_t(i));
        if (glyphs) Glyph(FlatFirst + char32_t(i));
    }
    // And the kerning of every pair of them: FreeType loads a glyph's outline for the first pair it is in.
    for (size_t a = 0; a < FlatCount; ++a)
        for (size_t b = 0; wanted[a] && b < FlatCount; ++b)
            if (wanted[b]) Kerning(FlatFirst + char32_t(a), FlatFirst + char32_t(b));
}

void Font::PreparePrintable(bool glyphs) {
    std::string all;
    for (char32_t c = FlatFirst; c < FlatEnd; ++c) all.push_back(char(c));
    Prepare(all, glyphs);
}

const AtlasGlyph& Font::Glyph(char32_t code) {
    // Another face of the same file may have restarted the atlas since the last call, leaving
    // these positions pointing at other glyphs. The returned reference therefore holds only until
    // a later call finds a restart and clears the map.
    if (atlasResets_ != atlas_->ResetCount()) {
        glyphs_.clear();
        atlasResets_ = atlas_->ResetCount();
    }
    if (auto it = glyphs_.find(code); it != glyphs_.end()) return it->second;
    const AtlasGlyph g = Render(code);
    if (atlasResets_ != atlas_->ResetCount()) {  // this glyph restarted the atlas: the others are gone
        glyphs_.clear();
        atlasResets_ = atlas_->ResetCount();
    }
    // Failed renders are stored as empty glyphs too, so they are not tried again until the atlas
    // restarts.
    return glyphs_.emplace(code, g).first->second;
}

AtlasGlyph Font::Render(char32_t code) {
    AtlasGlyph g;
    TTF_Font* font = Use();
    if (!font) return g;
    ++glyphRenders;
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, Uint32(code), SDL_Color{255, 255, 255, 255});
    if (!rendered) return g;
    SDL_Surface* s = rendered;
    // The scans below read alpha as the top 8 bits of a 32-bit pixel, which this format
    // guarantees. After a conversion only the new surface is left to free.
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        if (!s) return g;
    }
    // The surface is a cell of the font's height with the baseline at the ascent and the pen at
    // max(0, -minX); keep only the inked part.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    // The bounds start inverted, so a cell without ink, such as a space, fails this test and keeps
    // width 0.
    if (x1 >= x0 && y1 >= y0) {
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        std::vector<uint8_t> alpha(size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) +
                                                              size_t(y0 + y) * s->pitch);
            for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = uint8_t(row[x0 + x] >> 24);
        }
        int ax = 0, ay = 0;
        if (atlas_->Insert(alpha.data(), w, h, w, ax, ay)) {
            // With minX -2 the pen sits at column 2, so ink starting at column 0 gets left = -2.
            // With an ascent of 20 and ink from row 5, top is 15.
            const int penX = std::max(0, -Metrics(code).minX);
            g = {ax, ay, w, h, x0 - penX, ascent_ - y0};
        }
    }
    SDL_FreeSurface(s);
    return g;
}

}  // namespace tess
