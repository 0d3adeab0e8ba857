#include "platform/render/SdlRenderBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

#include "platform/core/Log.h"
#include "platform/render/PngFile.h"
#include "platform/render/SdlHeapCounter.h"

namespace tess {

static_assert(sizeof(Vertex2D) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex2D, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex2D, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex2D, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

// Textures unused for this many frames are dropped (destroyed images, atlases that were replaced).
constexpr int64_t EvictAfterFrames = 600;
// When a texture goes up for the first time (a new screen's art, mostly), those not drawn for this many
// frames go first: the screen that was left does not sit in memory beside the one arriving.
constexpr int64_t StaleBeforeUploadFrames = 10;

// Multiplies an ARGB surface's top left w x h texels by a colour, as SDL's blits modulate a texel
// (each channel times the modulation, over 255).
void Modulate(SDL_Surface* surface, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (r == 255 && g == 255 && b == 255 && a == 255) return;
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        for (int x = 0; x < w; ++x) {
            uint8_t* px = row + size_t(x) * 4;  // B, G, R, A
            px[0] = uint8_t(px[0] * b / 255);
            px[1] = uint8_t(px[1] * g / 255);
            px[2] = uint8_t(px[2] * r / 255);
            px[3] = uint8_t(px[3] * a / 255);
        }
    }
}

// RGBA texels into a surface as ARGB8888 words. SDL_ConvertPixels does the same but maps a blit for
// it, a heap call each time: this runs on every draw of a quad in motion.
void RgbaToArgb(const uint8_t* rgba, int pitch, int w, int h, SDL_Surface* to) {
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = rgba + size_t(y) * size_t(pitch);
        auto* out = static_cast<uint8_t*>(to->pixels) + size_t(y) * size_t(to->pitch);
        for (int x = 0; x < w; ++x, in += 4, out += 4) {
            const uint32_t word =
                uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
            std::memcpy(out, &word, 4);
        }
    }
}

Uint8 ToByte(float v) {
    if (v <= 0) return 0;
    if (v >= 1) return 255;
    return static_cast<Uint8>(v * 255.0f + 0.5f);
}

}  // namespace

SdlRenderBackend::SdlRenderBackend() {
    textures_.reserve(ExpectedEntries);
    prescaled_.reserve(ExpectedEntries);
    retired_.reserve(256);
    retiredNow_.reserve(256);
    Texture::AddWatcher(this);
}

SdlRenderBackend::~SdlRenderBackend() {
    Texture::RemoveWatcher(this);
    ReleaseRenderer();
}

void SdlRenderBackend::SetRenderer(SDL_Renderer* renderer) {
    renderer_ = renderer;
    SDL_RendererInfo info;
    const bool known = renderer && SDL_GetRendererInfo(renderer, &info) == 0;
    software_ = known && (info.flags & SDL_RENDERER_SOFTWARE);
    if (software_) {
        // Room for the stretched copies a screen makes as its pieces, labels and glyphs settle at new
        // sizes (a few KiB each, the biggest a tile or a panel): taken from SDL's cache, not the heap,
        // in the frame they are made. About 2.2 MiB.
        static bool reserved = false;
        if (!reserved) {
            reserved = true;
            SdlHeapCounter::KeepFreedBlocks(true);
            for (const auto& [bytes, count] :
                 {std::pair{4096, 32}, {8192, 32}, {16384, 24}, {32768, 12}, {65536, 8}, {131072, 4}})
                SdlHeapCounter::Reserve(size_t(bytes) - 64, count);
        }
    }
    uploadRgba_ = false;
    if (known && !software_)
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32) uploadRgba_ = true;
}

void SdlRenderBackend::TextureRetired(uint64_t id) {
    std::lock_guard lock(retiredMutex_);
    retired_.push_back(id);
}

void SdlRenderBackend::DropRetired() {
    {
        std::lock_guard lock(retiredMutex_);
        if (retired_.empty()) return;
        retiredNow_.swap(retired_);
    }
    bool prescaledToo = false;
    for (uint64_t id : retiredNow_) {
        auto it = textures_.find(id);
        if (it == textures_.end()) continue;
        Destroy(it->second);
        textures_.erase(it);
        prescaledToo = true;  // only an uploaded texture can have stretched copies
    }
    if (prescaledToo)
        for (auto it = prescaled_.begin(); it != prescaled_.end();) {
            if (std::find(retiredNow_.begin(), retiredNow_.end(), it->first.texture) != retiredNow_.end()) {
                SDL_DestroyTexture(it->second.texture);
                it = prescaled_.erase(it);
            } else {
                ++it;
            }
        }
    retiredNow_.clear();
}

void SdlRenderBackend::ReleaseRenderer() {
    for (auto& [id, entry] : textures_) Destroy(entry);
    textures_.clear();
    for (auto& [key, entry] : prescaled_) SDL_DestroyTexture(entry.texture);
    prescaled_.clear();
    if (stretchTexture_) SDL_DestroyTexture(stretchTexture_);
    if (stretchFrom_) SDL_FreeSurface(stretchFrom_);
    if (stretchTo_) SDL_FreeSurface(stretchTo_);
    stretchTexture_ = nullptr;
    stretchFrom_ = stretchTo_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

int SdlRenderBackend::Width() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlRenderBackend::Height() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void SdlRenderBackend::BeginFrame(Color clear) {
    if (!renderer_) return;
    ++frame_;
    DropRetired();
    if (log_) log_->calls.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    clipped_ = false;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a));
    SDL_RenderClear(renderer_);
}

size_t SdlRenderBackend::PrescaledHash::operator()(const PrescaledKey& k) const {
    size_t h = std::hash<uint64_t>()(k.texture) ^ (std::hash<uint64_t>()(k.version) << 1);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh,
                  int(k.r) << 24 | int(k.g) << 16 | int(k.b) << 8 | int(k.a), int(k.drawClass)})
        h = h * 1000003u ^ std::hash<int>()(v);
    return h;
}

namespace {

// RGBA and ARGB8888 (B, G, R, A in memory) alike keep alpha in the fourth byte.
bool Opaque(const uint8_t* texels4, size_t texels) {
    for (size_t i = 0; i < texels; ++i)
        if (texels4[i * 4 + 3] != 255) return false;
    return true;
}

}  // namespace

void SdlRenderBackend::SetBlending(Uploaded& entry, bool blend) {
    // Skipping the blend pays in the software renderer's own blitters. Elsewhere every blend mode is a
    // pipeline of its own (a software GL compiles each one), for no gain on opaque texels.
    if (!software_) blend = true;
    if (entry.blending == blend) return;
    SDL_SetTextureBlendMode(entry.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    entry.blending = blend;
}

void SdlRenderBackend::Destroy(Uploaded& entry) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    for (SDL_Texture*& t : entry.byClass) {
        if (t) SDL_DestroyTexture(t);
        t = nullptr;
    }
}

namespace {

// What decides the software renderer's blit flags for a draw: colour modulation, alpha modulation,
// blending.
int DrawClass(const Vertex2D& v, bool blend) {
    return ((v.r & v.g & v.b) != 255 ? 1 : 0) | (v.a != 255 ? 2 : 0) | (blend ? 4 : 0);
}

}  // namespace

SDL_Texture* SdlRenderBackend::ForClass(Uploaded& entry, const Texture& texture, int drawClass) {
    if (entry.drawClass < 0) entry.drawClass = int8_t(drawClass);
    if (entry.drawClass == drawClass) return entry.texture;
    SDL_Texture*& copy = entry.byClass[drawClass];
    if (copy && entry.byClassVersion[drawClass] == entry.version) return copy;
    const int w = entry.width, h = entry.height;
    if (texture.Pixels().size() < size_t(w) * h * 4) return nullptr;
    if (!copy) {
        copy = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!copy) return nullptr;
        SDL_SetTextureBlendMode(copy, (drawClass & 4) ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(copy, entry.pointFilter ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    scratch_.resize(size_t(w) * h * 4);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, texture.Pixels().data(), w * 4, SDL_PIXELFORMAT_ARGB8888,
                      scratch_.data(), w * 4);
    SDL_UpdateTexture(copy, nullptr, scratch_.data(), w * 4);
    if (log_) LogUpload(copy, w, h, SDL_PIXELFORMAT_ARGB8888, scratch_.data(), w * 4, !entry.pointFilter);
    entry.byClassVersion[drawClass] = entry.version;
    return copy;
}

SdlRenderBackend::Uploaded* SdlRenderBackend::Upload(const Texture& texture) {
    Uploaded& entry = textures_[texture.Id()];
    entry.lastUsedFrame = frame_;
    if (entry.texture && entry.version == texture.Version() && entry.pointFilter == texture.pointFilter)
        return &entry;
    const int w = texture.Width(), h = texture.Height();
    if (w <= 0 || h <= 0 || texture.Pixels().size() < size_t(w) * h * 4) return nullptr;
    if (entry.texture && (entry.width != w || entry.height != h)) {
        Destroy(entry);
        entry.texture = nullptr;
        entry.drawClass = -1;
    }
    if (entry.texture && entry.pointFilter != texture.pointFilter)
        for (SDL_Texture* copy : entry.byClass)
            if (copy)
                SDL_SetTextureScaleMode(copy,
                                        texture.pointFilter ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    if (!entry.texture) {
        DropStale(texture.Id());
        entry.texture =
            SDL_CreateTexture(renderer_, uploadRgba_ ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_ARGB8888,
                              SDL_TEXTUREACCESS_STATIC, w, h);
        if (!entry.texture) {
            Log::Error(std::string("Texture upload failed: ") + SDL_GetError());
            textures_.erase(texture.Id());
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        entry.blending = true;
        entry.width = w;
        entry.height = h;
    }
    SDL_SetTextureScaleMode(entry.texture, texture.pointFilter ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    const uint8_t* texels = texture.Pixels().data();
    if (!uploadRgba_) {
        scratch_.resize(size_t(w) * h * 4);
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, texels, w * 4, SDL_PIXELFORMAT_ARGB8888,
                          scratch_.data(), w * 4);
        texels = scratch_.data();
    }
    SDL_UpdateTexture(entry.texture, nullptr, texels, w * 4);
    if (log_)
        LogUpload(entry.texture, w, h, uploadRgba_ ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_ARGB8888,
                  texels, w * 4, !texture.pointFilter);
    entry.opaque = Opaque(texels, size_t(w) * h);
    entry.version = texture.Version();
    entry.pointFilter = texture.pointFilter;
    ++uploads_;
    // A GPU renderer keeps its own copy; the software one reads the pixels again for its stretched
    // copies, so they stay.
    if (!software_) texture.ReleasePixels();
    return &entry;
}

SdlRenderBackend::Uploaded* SdlRenderBackend::Prescaled(const Texture& texture, const PrescaledKey& key) {
    const int sx = key.sx, sy = key.sy, sw = key.sw, sh = key.sh, dw = key.dw, dh = key.dh,
              tw = texture.Width();
    Uploaded& entry = prescaled_[key];
    entry.lastUsedFrame = frame_;
    if (!entry.texture) {
        Uploaded* source = Upload(texture);
        if (!source) {
            prescaled_.erase(key);
            return nullptr;
        }
        // The same stretch SDL applies per draw, done once: source texels in ARGB, linear filtering,
        // in the working room the stretches in motion use (no surfaces of its own to make and free).
        bool ok = GrowStretchRoom(sw, sh, dw, dh);
        SDL_Surface* to = stretchTo_;
        if (ok) {
            const uint8_t* rgba = texture.Pixels().data() + (size_t(sy) * tw + sx) * 4;
            RgbaToArgb(rgba, tw * 4, sw, sh, stretchFrom_);
            SDL_Rect fromRect{0, 0, sw, sh}, toRect{0, 0, dw, dh};
            ok = SDL_SoftStretchLinear(stretchFrom_, &fromRect, to, &toRect) == 0;
        }
        if (ok) Modulate(to, dw, dh, key.r, key.g, key.b, key.a);
        if (ok) {
            entry.texture =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, dw, dh);
            ok = entry.texture && SDL_UpdateTexture(entry.texture, nullptr, to->pixels, to->pitch) == 0;
            if (ok && log_)
                LogUpload(entry.texture, dw, dh, SDL_PIXELFORMAT_ARGB8888, to->pixels, to->pitch, true);
        }
        if (ok) {
            SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
            entry.blending = true;
            entry.width = dw;
            entry.height = dh;
            entry.opaque = source->opaque && key.a == 255;
            entry.version = texture.Version();
        }
        if (!ok) {
            if (entry.texture) SDL_DestroyTexture(entry.texture);
            prescaled_.erase(key);
            return nullptr;
        }
    }
    return &entry;
}

namespace {

// An axis-aligned rectangle of one colour drawn as two triangles over its four corners, its texture
// coordinates growing with x and y.
struct QuadRect {
    float x0, x1, y0, y1;  // corners
    float u0, u1, t0, t1;  // texture coordinates at them
};

bool AsQuadRect(const Vertex2D* v, const int* indices, QuadRect& out) {
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
    }
    float u0 = 0, u1 = 0, t0 = 0, t1 = 0;
    for (int i = 0; i < 4; ++i) {
        const bool left = v[i].x == x0, top = v[i].y == y0;
        if (!left && v[i].x != x1) return false;
        if (!top && v[i].y != y1) return false;
        if (v[i].r != v[0].r || v[i].g != v[0].g || v[i].b != v[0].b || v[i].a != v[0].a) return false;
        (left ? u0 : u1) = v[i].u;
        (top ? t0 : t1) = v[i].v;
    }
    for (int i = 0; i < 4; ++i)
        if (v[i].u != (v[i].x == x0 ? u0 : u1) || v[i].v != (v[i].y == y0 ? t0 : t1)) return false;
    // The index list must cover the quad with two triangles that share its diagonal.
    int seen[4] = {0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        if (indices[i] < 0 || indices[i] > 3) return false;
        ++seen[indices[i]];
    }
    if (!((seen[0] == 2 && seen[2] == 2) || (seen[1] == 2 && seen[3] == 2))) return false;
    if (!(u1 > u0) || !(t1 > t0)) return false;
    out = {x0, x1, y0, y1, u0, u1, t0, t1};
    return true;
}

}  // namespace

bool SdlRenderBackend::DrawPrescaled(const Texture& texture, const Vertex2D* v, const int* indices) {
    if (texture.pointFilter) return false;
    QuadRect q;
    if (!AsQuadRect(v, indices, q)) return false;
    const float x0 = q.x0, x1 = q.x1, y0 = q.y0, y1 = q.y1, u0 = q.u0, u1 = q.u1, t0 = q.t0, t1 = q.t1;

    // The source rectangle must lie on whole texels, the destination be a different size.
    const int tw = texture.Width(), th = texture.Height();
    const float fsx = u0 * float(tw), fsy = t0 * float(th), fsw = (u1 - u0) * float(tw),
                fsh = (t1 - t0) * float(th);
    const int sx = int(std::lround(fsx)), sy = int(std::lround(fsy));
    const int sw = int(std::lround(fsw)), sh = int(std::lround(fsh));
    constexpr float Snap = 1e-3f;
    if (std::fabs(fsx - float(sx)) > Snap || std::fabs(fsy - float(sy)) > Snap ||
        std::fabs(fsw - float(sw)) > Snap || std::fabs(fsh - float(sh)) > Snap || sw <= 0 || sh <= 0 ||
        sx < 0 || sy < 0 || sx + sw > tw || sy + sh > th)
        return false;
    const int dx = int(std::lround(x0)), dy = int(std::lround(y0));
    const int dw = int(std::lround(x1)) - dx, dh = int(std::lround(y1)) - dy;
    if (dw <= 0 || dh <= 0 || (dw == sw && dh == sh)) return false;
    // Very large copies of small images are not worth their memory.
    if (int64_t(dw) * dh > int64_t(4096) * 4096) return false;

    // The colour's tint is baked into the copy too (SDL's modulation of every drawn texel, done once):
    // an unmodulated blit takes SDL's fast path. The alpha is baked as well once it has held for a
    // frame; while it changes (a fade) it stays a per-draw multiplier on the tinted copy.
    const uint8_t tr = v[0].r, tg = v[0].g, tb = v[0].b, ta = v[0].a;
    PrescaledKey key{texture.Id(), texture.Version(), sx, sy, sw, sh, dw, dh, tr, tg, tb, 255};
    if (!prescaled_.contains(key) && !Steady(key))
        return DrawStretchedNow(texture, key, ta, dx, dy, v, indices);
    Uploaded* tinted = Prescaled(texture, key);
    if (!tinted) return false;
    Uploaded* chosen = tinted;
    if (ta != 255 && tinted->lastAlpha == ta && tinted->alphaSinceFrame < frame_) {
        key.a = ta;
        if (prescaled_.contains(key) || Steady(key))
            if (Uploaded* baked = Prescaled(texture, key)) chosen = baked;
    }
    if (tinted->lastAlpha != ta) {
        tinted->lastAlpha = ta;
        tinted->alphaSinceFrame = frame_;
    }
    const uint8_t drawAlpha = chosen == tinted ? ta : 255;
    SetBlending(*chosen, !(chosen->opaque && drawAlpha == 255));
    const float px0 = float(dx), py0 = float(dy), px1 = float(dx + dw), py1 = float(dy + dh);
    SDL_Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const bool left = v[i].x == x0, top = v[i].y == y0;
        quad[i].position = {left ? px0 : px1, top ? py0 : py1};
        quad[i].color = {255, 255, 255, drawAlpha};
        quad[i].tex_coord = {left ? 0.0f : 1.0f, top ? 0.0f : 1.0f};
    }
    if (log_) LogDraw(chosen->texture, chosen->blending, quad, 4, indices, 6);
    if (SDL_RenderGeometry(renderer_, chosen->texture, quad, 4, indices, 6) != 0)
        Log::Error(std::string("SDL_RenderGeometry failed: ") + SDL_GetError());
    return true;
}

bool SdlRenderBackend::DrawSdlStretch(const Texture& texture, const Vertex2D* v, const int* indices) {
    if (texture.pointFilter) return false;
    QuadRect q;
    if (!AsQuadRect(v, indices, q)) return false;
    // The rectangles as SDL's software renderer takes them from the corners: the destination's corner
    // and size truncated apart, the source's from the texture coordinates times the texture's size.
    const int tw = texture.Width(), th = texture.Height();
    const int x = int(q.x0), y = int(q.y0), w = int(q.x1 - q.x0), h = int(q.y1 - q.y0);
    const int sx = int(q.u0 * float(tw)), sy = int(q.t0 * float(th));
    const int sw = int(q.u1 * float(tw) - float(sx)), sh = int(q.t1 * float(th) - float(sy));
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || (w == sw && h == sh)) return false;
    if (sx < 0 || sy < 0 || sx + sw > tw || sy + sh > th) return false;
    // Clipped, SDL scales a part of the source; off the target, it goes another way. Neither here.
    if (x < 0 || y < 0 || x + w > Width() || y + h > Height()) return false;
    if (clipped_ && (x < clipX_ || y < clipY_ || x + w > clipX_ + clipW_ || y + h > clipY_ + clipH_))
        return false;
    if (int64_t(w) * h > int64_t(4096) * 4096) return false;
    Uploaded* source = Upload(texture);
    if (!source) return false;
    bool opaque = source->opaque;
    for (int i = 0; opaque && i < 4; ++i) opaque = v[i].a == 255;
    // The copy SDL would stretch into, kept: untinted, so the draw modulates it as SDL's blit would; one
    // for each modulation class it is drawn with (a glyph under its shadow's colour and its own).
    const PrescaledKey key{texture.Id(),
                           texture.Version(),
                           sx,
                           sy,
                           sw,
                           sh,
                           w,
                           h,
                           255,
                           255,
                           255,
                           255,
                           int8_t(DrawClass(v[0], !opaque))};
    if (!prescaled_.contains(key) && !Steady(key) && v[0].r == v[1].r && v[0].r == v[2].r &&
        v[0].r == v[3].r) {
        // One colour over the quad (AsQuadRect made sure): baked into the stretch as SDL's blit would apply
        // it.
        PrescaledKey tinted = key;
        tinted.r = v[0].r, tinted.g = v[0].g, tinted.b = v[0].b;
        return DrawStretchedNow(texture, tinted, v[0].a, x, y, v, indices);
    }
    Uploaded* copy = Prescaled(texture, key);
    if (!copy) return false;
    SetBlending(*copy, !opaque);
    const float px0 = float(x), py0 = float(y), px1 = float(x + w), py1 = float(y + h);
    SDL_Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const bool left = v[i].x == q.x0, top = v[i].y == q.y0;
        quad[i].position = {left ? px0 : px1, top ? py0 : py1};
        quad[i].color = {v[i].r, v[i].g, v[i].b, v[i].a};
        quad[i].tex_coord = {left ? 0.0f : 1.0f, top ? 0.0f : 1.0f};
    }
    if (log_) LogDraw(copy->texture, copy->blending, quad, 4, indices, 6);
    if (SDL_RenderGeometry(renderer_, copy->texture, quad, 4, indices, 6) != 0)
        Log::Error(std::string("SDL_RenderGeometry failed: ") + SDL_GetError());
    return true;
}

bool SdlRenderBackend::Steady(const PrescaledKey& key) {
    // A new stretch takes the place of the one drawn longest ago: the frames of a tween are drawn once
    // each, so they never push out a stretch that is being drawn every frame on its way to a copy.
    RecentStretch* oldest = &recent_[0];
    for (RecentStretch& r : recent_) {
        if (r.lastFrame >= frame_ - 1 && r.key == key) {
            r.lastFrame = frame_;
            return frame_ - r.firstFrame >= SteadyFrames;
        }
        if (r.lastFrame < oldest->lastFrame) oldest = &r;
    }
    *oldest = {key, frame_, frame_};
    return false;
}

bool SdlRenderBackend::GrowStretchRoom(int sw, int sh, int dw, int dh) {
    // Grown to the target's size at least, so that play on one screen takes the room once.
    auto fits = [](const SDL_Surface* s, int w, int h) { return s && s->w >= w && s->h >= h; };
    const int tw = std::max(Width(), 1), th = std::max(Height(), 1);
    if (!fits(stretchFrom_, sw, sh)) {
        const int w = std::max({sw, stretchFrom_ ? stretchFrom_->w : 0, tw / 2});
        const int h = std::max({sh, stretchFrom_ ? stretchFrom_->h : 0, th / 2});
        if (stretchFrom_) SDL_FreeSurface(stretchFrom_);
        stretchFrom_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    if (!fits(stretchTo_, dw, dh)) {
        const int w = std::max({dw, stretchTo_ ? stretchTo_->w : 0, tw}),
                  h = std::max({dh, stretchTo_ ? stretchTo_->h : 0, th});
        if (stretchTo_) SDL_FreeSurface(stretchTo_);
        if (stretchTexture_) SDL_DestroyTexture(stretchTexture_);
        stretchTo_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        stretchTexture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (stretchTexture_) SDL_SetTextureBlendMode(stretchTexture_, SDL_BLENDMODE_BLEND);
    }
    return stretchFrom_ && stretchTo_ && stretchTexture_;
}

bool SdlRenderBackend::DrawStretchedNow(const Texture& texture, const PrescaledKey& key, uint8_t alpha,
                                        int dx, int dy, const Vertex2D* original, const int* indices) {
    Uploaded* source = Upload(texture);
    if (!source || !GrowStretchRoom(key.sw, key.sh, key.dw, key.dh)) return false;
    const int tw = texture.Width();
    const uint8_t* rgba = texture.Pixels().data() + (size_t(key.sy) * tw + key.sx) * 4;
    SDL_Rect from{0, 0, key.sw, key.sh}, to{0, 0, key.dw, key.dh};
    RgbaToArgb(rgba, tw * 4, key.sw, key.sh, stretchFrom_);
    if (SDL_SoftStretchLinear(stretchFrom_, &from, stretchTo_, &to) != 0) return false;
    Modulate(stretchTo_, key.dw, key.dh, key.r, key.g, key.b, alpha);
    if (SDL_UpdateTexture(stretchTexture_, &to, stretchTo_->pixels, stretchTo_->pitch) != 0) return false;
    // Logged as it came: what SDL alone would be asked to draw.
    if (log_) LogDraw(source->texture, source->blending, original, 4, indices, 6);
    const SDL_Rect at{dx, dy, key.dw, key.dh};
    if (SDL_RenderCopy(renderer_, stretchTexture_, &to, &at) != 0)
        Log::Error(std::string("SDL_RenderCopy failed: ") + SDL_GetError());
    return true;
}

void SdlRenderBackend::Draw(const Texture& texture, const Vertex2D* vertices, int vertexCount,
                            const int* indices, int indexCount) {
    if (!renderer_ || vertexCount <= 0) return;
    if (software_ && vertexCount % 4 == 0 && indexCount == vertexCount / 4 * 6) {
        DrawQuadsOneByOne(texture, vertices, vertexCount, indices);
        return;
    }
    DrawGeometry(texture, vertices, vertexCount, indices, indexCount);
}

// The software renderer draws a batch quad by quad anyway; taking the quads one at a time lets each
// rectangle use its stretched copy. Quads that are not rectangles (a turned tile) go as they are, in
// their place in the order.
void SdlRenderBackend::DrawQuadsOneByOne(const Texture& texture, const Vertex2D* vertices, int vertexCount,
                                         const int* indices) {
    for (int q = 0; q < vertexCount / 4; ++q) {
        const Vertex2D* v = vertices + q * 4;
        int local[6];
        bool own = true;
        for (int i = 0; i < 6; ++i) {
            local[i] = indices[q * 6 + i] - q * 4;
            own = own && local[i] >= 0 && local[i] < 4;
        }
        if (!own) {
            // Not laid out quad by quad: draw the batch as it came.
            DrawGeometry(texture, vertices, vertexCount, indices, vertexCount / 4 * 6);
            return;
        }
        if (!DrawPrescaled(texture, v, local) && !DrawSdlStretch(texture, v, local))
            DrawGeometry(texture, v, 4, local, 6);
    }
}

void SdlRenderBackend::DrawGeometry(const Texture& texture, const Vertex2D* vertices, int vertexCount,
                                    const int* indices, int indexCount) {
    Uploaded* entry = Upload(texture);
    if (!entry) return;
    // Opaque texels under opaque vertices replace what is below: no blending needed.
    bool opaque = entry->opaque;
    for (int i = 0; opaque && i < vertexCount; ++i) opaque = vertices[i].a == 255;
    SDL_Texture* t = entry->texture;
    if (software_) {
        const int drawClass = DrawClass(vertices[0], !opaque);
        if (entry->drawClass < 0 || entry->drawClass == drawClass) SetBlending(*entry, !opaque);
        if (SDL_Texture* copy = ForClass(*entry, texture, drawClass))
            t = copy;
        else
            SetBlending(*entry, !opaque);
    } else {
        SetBlending(*entry, !opaque);
    }
    if (log_)
        LogDraw(t, t == entry->texture ? entry->blending : !opaque, vertices, vertexCount, indices,
                indexCount);
    if (SDL_RenderGeometry(renderer_, t, reinterpret_cast<const SDL_Vertex*>(vertices), vertexCount, indices,
                           indexCount) != 0)
        Log::Error(std::string("SDL_RenderGeometry failed: ") + SDL_GetError());
}

void SdlRenderBackend::LogUpload(const SDL_Texture* texture, int width, int height, uint32_t format,
                                 const void* pixels, int pitch, bool linear) {
    CallLog::Image& image = log_->textures[texture];
    image.width = width;
    image.height = height;
    image.format = format;
    image.linear = linear;
    image.pixels.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.pixels.data() + size_t(y) * width * 4,
                    static_cast<const uint8_t*>(pixels) + size_t(y) * pitch, size_t(width) * 4);
}

void SdlRenderBackend::LogDraw(const SDL_Texture* texture, bool blend, const void* vertices, int vertexCount,
                               const int* indices, int indexCount) {
    const auto* v = static_cast<const Vertex2D*>(vertices);
    log_->calls.push_back({texture, blend, std::vector<Vertex2D>(v, v + vertexCount),
                           std::vector<int>(indices, indices + indexCount)});
}

void SdlRenderBackend::SetClipRect(int x, int y, int width, int height) {
    if (!renderer_) return;
    SDL_Rect r{x, y, width, height};
    SDL_RenderSetClipRect(renderer_, &r);
    clipped_ = true;
    clipX_ = x, clipY_ = y, clipW_ = width, clipH_ = height;
}

void SdlRenderBackend::ResetClipRect() {
    if (renderer_) SDL_RenderSetClipRect(renderer_, nullptr);
    clipped_ = false;
}

void SdlRenderBackend::DropStale(uint64_t keep) {
    if (staleSweptFrame_ == frame_) return;
    staleSweptFrame_ = frame_;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->first != keep && it->second.texture &&
            frame_ - it->second.lastUsedFrame > StaleBeforeUploadFrames) {
            Destroy(it->second);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderBackend::FinishFrame() {
    if (frame_ % 60 != 0) return;
    for (auto it = prescaled_.begin(); it != prescaled_.end();) {
        if (frame_ - it->second.lastUsedFrame > EvictAfterFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = prescaled_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsedFrame > EvictAfterFrames) {
            Destroy(it->second);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

bool SdlRenderBackend::ReadPixels(std::vector<uint8_t>& rgba) {
    if (!renderer_) return false;
    const int w = Width(), h = Height();
    rgba.resize(size_t(w) * h * 4);
    // A clip rectangle would limit the read-back on some drivers; read the whole target.
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer_, &clip);
    const bool clipped = SDL_RenderIsClipEnabled(renderer_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4);
    if (clipped) SDL_RenderSetClipRect(renderer_, &clip);
    if (rc != 0) {
        Log::Error(std::string("Reading the frame back failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool SdlRenderBackend::WritePng(const std::string& path) {
    std::vector<uint8_t> rgba;
    return ReadPixels(rgba) && PngFile::Write(path, Width(), Height(), rgba);
}

}  // namespace tess
