#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "platform/render/OffscreenRenderer.h"
#include "platform/render/SdlHeapCounter.h"

namespace tess {
namespace {

// SDL's allocator counted from the start, before SDL allocates anything.
const bool sdlCounted = SdlHeapCounter::Install();

constexpr int W = 200, H = 100, AtlasSize = 64;

// A glyph atlas: texels of every alpha, colours varying across it.
std::vector<uint8_t> AtlasTexels() {
    std::vector<uint8_t> px;
    for (int y = 0; y < AtlasSize; ++y)
        for (int x = 0; x < AtlasSize; ++x)
            px.insert(px.end(), {uint8_t(x * 4), uint8_t(255 - y * 3), uint8_t((x * y) & 255), uint8_t((x * 7 + y * 13) & 255)});
    return px;
}

struct Quad {
    float x, y;       // top left corner, target pixels
    float size;       // on screen
    int sx, sy, texels;  // the atlas square shown
    uint8_t r, g, b, a;
};

// A label as the canvas draws it at a window's scale: a glyph's shadow (tinted, translucent) and the
// glyph (tinted, opaque vertices) from one atlas, at fractional pixels. 70.737 + 22 is 92.737, whose
// difference from 70.737 in floats is just under 22: SDL's software renderer truncates it and stretches
// the glyph by a pixel. Another glyph lands on a whole width.
const Quad Label[] = {
    {70.737f, 26.016f, 22, 0, 0, 22, 13, 15, 38, 179},
    {99.237f, 23.016f, 19, 22, 0, 19, 13, 15, 38, 179},
    {69.5f, 23.254f, 22, 0, 0, 22, 255, 247, 224, 255},
    {98.0f, 20.254f, 19, 22, 0, 19, 255, 247, 224, 255},
};

void Corners(const Quad& q, SDL_Vertex v[4]) {
    const float u0 = float(q.sx) / AtlasSize, v0 = float(q.sy) / AtlasSize;
    const float u1 = float(q.sx + q.texels) / AtlasSize, v1 = float(q.sy + q.texels) / AtlasSize;
    const SDL_Color c{q.r, q.g, q.b, q.a};
    v[0] = {{q.x, q.y}, c, {u0, v0}};
    v[1] = {{q.x + q.size, q.y}, c, {u1, v0}};
    v[2] = {{q.x + q.size, q.y + q.size}, c, {u1, v1}};
    v[3] = {{q.x, q.y + q.size}, c, {u0, v1}};
}

const int Indices[6] = {0, 1, 2, 2, 3, 0};
const Color Clear{0.2f, 0.3f, 0.4f, 1};

void DrawLabel(OffscreenRenderer& r, const Texture& atlas) {
    r.BeginFrame(Clear);
    for (const Quad& q : Label) {
        SDL_Vertex v[4];
        Corners(q, v);
        r.Draw(atlas, reinterpret_cast<const Vertex2D*>(v), 4, Indices, 6);
    }
    r.EndFrame();
}

// The same label with nothing but SDL calls: what SDL's software renderer makes of those draws.
std::vector<uint8_t> BareSdlLabel(const std::vector<uint8_t>& rgba) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, AtlasSize, AtlasSize);
    std::vector<uint8_t> argb(rgba.size());
    SDL_ConvertPixels(AtlasSize, AtlasSize, SDL_PIXELFORMAT_RGBA32, rgba.data(), AtlasSize * 4, SDL_PIXELFORMAT_ARGB8888,
                      argb.data(), AtlasSize * 4);
    SDL_UpdateTexture(atlas, nullptr, argb.data(), AtlasSize * 4);
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(atlas, SDL_ScaleModeLinear);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 51, 77, 102, 255);
    SDL_RenderClear(renderer);
    for (const Quad& q : Label) {
        SDL_Vertex v[4];
        Corners(q, v);
        SDL_RenderGeometry(renderer, atlas, v, 4, Indices, 6);
    }
    SDL_RenderFlush(renderer);
    std::vector<uint8_t> out(size_t(W) * H * 4);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), W * 4);
    SDL_DestroyTexture(atlas);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    return out;
}

// Text drawn in software at fractional pixels: once its glyphs are up, drawing it again makes SDL
// allocate nothing (no temporary surface for the stretched glyph, no new blit mapping as the atlas goes
// from shadow to glyph colours), and the pixels are exactly those SDL draws from the same calls.
TEST(SoftwareHeapCallsTest, WarmTextAtFractionalPixelsMakesSdlAllocateNothingAndDrawsSdlsPixels) {
    ASSERT_TRUE(sdlCounted);
    OffscreenRenderer r(W, H);
    ASSERT_TRUE(r.Ok());
    const std::vector<uint8_t> texels = AtlasTexels();
    auto atlas = Texture::Create(AtlasSize, AtlasSize, texels);
    for (int i = 0; i < 15; ++i) DrawLabel(r, *atlas);  // past the frames a stretch takes to get its copy
    const uint64_t before = SdlHeapCounter::Allocations();
    for (int i = 0; i < 10; ++i) DrawLabel(r, *atlas);
    EXPECT_EQ(SdlHeapCounter::Allocations() - before, 0u) << "SDL allocations in 10 warm frames";

    std::vector<uint8_t> drawn;
    ASSERT_TRUE(r.ReadPixels(drawn));
    const std::vector<uint8_t> bare = BareSdlLabel(texels);
    ASSERT_EQ(drawn.size(), bare.size());
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != bare[i];
    EXPECT_EQ(differing, 0u) << "bytes unlike SDL's own drawing of the same calls";
}

// A quad whose size and tint change every frame (a piece growing as it is picked up, a label fading
// in): each frame's stretch is new, so keeping a copy of each would make and free SDL surfaces and
// textures every frame. Drawn, once the renderer has its working room, it makes SDL allocate nothing and
// keeps no copy for sizes that never come back; a size that holds gets its copy.
TEST(SoftwareHeapCallsTest, AnimatedSizesAndTintsMakeSdlAllocateNothing) {
    ASSERT_TRUE(sdlCounted);
    OffscreenRenderer r(W, H);
    ASSERT_TRUE(r.Ok());
    auto atlas = Texture::Create(AtlasSize, AtlasSize, AtlasTexels());
    auto frame = [&](int i) {
        r.BeginFrame(Clear);
        const float size = 20.0f + float(i % 60);
        const Quad q{10, 5, size, 0, 0, 16, uint8_t(255 - i % 60), 200, uint8_t(100 + i % 60), uint8_t(255 - i % 50)};
        SDL_Vertex v[4];
        Corners(q, v);
        r.Draw(*atlas, reinterpret_cast<const Vertex2D*>(v), 4, Indices, 6);
        r.EndFrame();
    };
    frame(59);  // the largest size first: the working room is taken once
    const uint64_t before = SdlHeapCounter::Allocations();
    for (int i = 0; i < 59; ++i) frame(i);
    EXPECT_EQ(SdlHeapCounter::Allocations() - before, 0u) << "SDL allocations in 59 animated frames";
    EXPECT_LE(r.StretchedCopyCount(), 2u) << "copies kept for sizes drawn once";

    // Held for a few frames, a size gets a copy of its own (and is drawn from it).
    for (int i = 0; i < 12; ++i) frame(0);
    EXPECT_GE(r.StretchedCopyCount(), 1u);
}

}  // namespace
}  // namespace tess
