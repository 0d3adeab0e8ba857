#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/render/NullRenderer.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/PngFile.h"
#include "platform/render/SdlWindowRenderer.h"
#include "support/TempFolder.h"

namespace tess {
namespace {

struct Pixel {
    int r, g, b, a;
};

// Pixels are packed row by row at four bytes each: in a picture 64 wide, (20, 15) starts at byte
// (15 * 64 + 20) * 4 = 3920. The point is not checked against the picture's bounds.
Pixel At(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A quad over [x0, x1) x [y0, y1) (screen pixels, top left origin) showing the whole texture.
void DrawQuad(RenderBackend& r, const Texture& t, float x0, float y0, float x1, float y1, uint8_t alpha = 255,
              uint8_t red = 255) {
    // Corners run clockwise from the top left, with texture coordinates from 0 to 1. Green and
    // blue stay at 255, so only red and alpha can be modulated.
    const Vertex2D v[4] = {{x0, y0, red, 255, 255, alpha, 0, 0},
                           {x1, y0, red, 255, 255, alpha, 1, 0},
                           {x1, y1, red, 255, 255, alpha, 1, 1},
                           {x0, y1, red, 255, 255, alpha, 0, 1}};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const int idx[6] = {0, 1, 2, 2, 3, 0};
    r.Draw(t, v, 4, idx, 6);
}

std::shared_ptr<Texture> Solid(uint8_t r, uint8_t g, uint8_t b, int w = 4, int h = 4) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, 255});
    return Texture::Create(w, h, px);
}

// Alpha is not compared, so the fourth number of an expected pixel is only there to complete it.
void ExpectNear(Pixel p, Pixel q, int tolerance = 2) {
    EXPECT_NEAR(p.r, q.r, tolerance);
    EXPECT_NEAR(p.g, q.g, tolerance);
    EXPECT_NEAR(p.b, q.b, tolerance);
}

class OffscreenTest : public ::testing::Test {
protected:
    OffscreenRenderer renderer{64, 48};
    std::vector<uint8_t> pixels;

    // Reads from the last successful ReadPixels, not from the renderer, so a test has to fetch the
    // pixels again after each frame it wants to check.
    Pixel Read(int x, int y) { return At(pixels, renderer.Width(), x, y); }
};

TEST_F(OffscreenTest, DrawsTexturedQuadsModulatedByVertexColourOverTheClearColour) {
    ASSERT_TRUE(renderer.Ok());
    EXPECT_EQ(renderer.Width(), 64);
    EXPECT_EQ(renderer.Height(), 48);
    auto green = Solid(0, 200, 0);
    renderer.BeginFrame(Color(0, 0, 1));
    DrawQuad(renderer, *green, 10, 10, 30, 20);
    // Red channel of the vertex colour is 0: a white texture tinted cyan.
    DrawQuad(renderer, *Texture::White(), 40, 30, 50, 40, 255, 0);
    renderer.EndFrame();
    ASSERT_TRUE(renderer.ReadPixels(pixels));
    ExpectNear(Read(20, 15), {0, 200, 0, 255});
    ExpectNear(Read(45, 35), {0, 255, 255, 255});
    ExpectNear(Read(5, 5), {0, 0, 255, 255});
    // The quad covers x from 10 up to but not including 30, so x = 31 already shows the clear
    // colour.
    ExpectNear(Read(31, 15), {0, 0, 255, 255});
}

TEST_F(OffscreenTest, BlendsByVertexAlpha) {
    renderer.BeginFrame(Color::Black());
    DrawQuad(renderer, *Texture::White(), 0, 0, 64, 48, 128);
    renderer.EndFrame();
    ASSERT_TRUE(renderer.ReadPixels(pixels));
    // White at 128/255 over black gives 128; the wider tolerance leaves room for rounding in the
    // blend.
    ExpectNear(Read(32, 24), {128, 128, 128, 255}, 3);
}

// Scaled, tinted quads are drawn from copies stretched (and tinted) once; the result must be what SDL
// draws itself from the original: a left-to-right ramp stretched 4x, tinted, at full and half alpha,
// and an opaque texture replacing or blending with what is below. Drawn twice to use the copies.
TEST_F(OffscreenTest, ScaledTintedQuadsLookTheSameFromTheirStretchedCopies) {
    std::vector<uint8_t> ramp;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ramp.insert(ramp.end(), {uint8_t(x * 36), 200, 100, uint8_t(y < 2 ? 255 : 160)});
    auto texture = Texture::Create(8, 4, ramp);
    auto opaque = Solid(250, 250, 250, 2, 2);

    // Reference: the same quads through the general path (a vertex list SDL cannot take as a rectangle).
    auto drawReference = [&](OffscreenRenderer& r) {
        auto split = [&](const Texture& t, float x0, float y0, float x1, float y1, uint8_t a, uint8_t red) {
            const float xm = (x0 + x1) / 2;
            const Vertex2D v[6] = {{x0, y0, red, 255, 255, a, 0, 0},   {xm, y0, red, 255, 255, a, 0.5f, 0},
                                   {x1, y0, red, 255, 255, a, 1, 0},   {x1, y1, red, 255, 255, a, 1, 1},
                                   {xm, y1, red, 255, 255, a, 0.5f, 1}, {x0, y1, red, 255, 255, a, 0, 1}};
            const int idx[12] = {0, 1, 4, 4, 5, 0, 1, 2, 3, 3, 4, 1};
            r.Draw(t, v, 6, idx, 12);
        };
        split(*texture, 0, 0, 32, 16, 255, 128);
        split(*texture, 0, 20, 32, 36, 128, 255);
        split(*opaque, 40, 0, 60, 20, 255, 255);
        split(*opaque, 40, 24, 60, 44, 100, 255);
    };
    OffscreenRenderer reference(64, 48);
    reference.BeginFrame(Color(0, 0, 0.5f));
    drawReference(reference);
    reference.EndFrame();
    std::vector<uint8_t> expected;
    ASSERT_TRUE(reference.ReadPixels(expected));

    // The first frames stretch each quad as it is drawn; later ones come from their copies.
    for (int frame = 0; frame < 14; ++frame) {
        renderer.BeginFrame(Color(0, 0, 0.5f));
        DrawQuad(renderer, *texture, 0, 0, 32, 16, 255, 128);
        DrawQuad(renderer, *texture, 0, 20, 32, 36, 128, 255);
        DrawQuad(renderer, *opaque, 40, 0, 60, 20, 255, 255);
        DrawQuad(renderer, *opaque, 40, 24, 60, 44, 100, 255);
        renderer.EndFrame();
        ASSERT_TRUE(renderer.ReadPixels(pixels));
        int far = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const Pixel p = Read(x, y), q = At(expected, 64, x, y);
                // The split reference samples its seam a little differently; allow a small error there.
                const int tolerance = (x >= 14 && x <= 18) || (x >= 48 && x <= 52) ? 40 : 6;
                if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance ||
                    std::abs(p.b - q.b) > tolerance)
                    ++far;
            }
        EXPECT_EQ(far, 0) << "frame " << frame;
    }
    EXPECT_EQ(renderer.StretchedCopyCount(), 3u);  // the two grey quads share one
    // The blend and the tint are the expected ones, not merely the same as the reference.
    ExpectNear(Read(40 + 10, 10), {250, 250, 250, 255});
    ExpectNear(Read(40 + 10, 34), {98, 98, 98 + 128 * 155 / 255, 255}, 4);  // 250 at 100/255 over navy
    EXPECT_NEAR(Read(2, 2).g, 200, 3);
    EXPECT_NEAR(Read(30, 2).r, 252 * 128 / 255, 8);

    // A new version of the pixels is stretched again.
    for (size_t i = 0; i < texture->MutablePixels().size(); i += 4) texture->MutablePixels()[i + 1] = 0;
    renderer.BeginFrame(Color(0, 0, 0.5f));
    DrawQuad(renderer, *texture, 0, 0, 32, 16, 255, 128);
    renderer.EndFrame();
    ASSERT_TRUE(renderer.ReadPixels(pixels));
    EXPECT_NEAR(Read(2, 2).g, 0, 3);
}

TEST_F(OffscreenTest, UploadsATextureOncePerVersionAndAgainWhenItChanges) {
    auto t = Solid(255, 0, 0);
    for (int frame = 0; frame < 3; ++frame) {
        renderer.BeginFrame(Color::Black());
        DrawQuad(renderer, *t, 0, 0, 32, 48);
        DrawQuad(renderer, *t, 32, 0, 64, 48);
        renderer.EndFrame();
    }
    // Six draws over three frames need a single upload while the pixels stay the same.
    EXPECT_EQ(renderer.UploadCount(), 1);

    // MutablePixels is called 32 times for the 16 pixels, yet the count below may rise by only
    // one: the upload belongs to the next draw, not to the edit.
    for (size_t i = 0; i < t->Pixels().size(); i += 4) {
        t->MutablePixels()[i] = 0;
        t->MutablePixels()[i + 2] = 255;
    }
    renderer.BeginFrame(Color::Black());
    DrawQuad(renderer, *t, 0, 0, 64, 48);
    renderer.EndFrame();
    EXPECT_EQ(renderer.UploadCount(), 2);
    ASSERT_TRUE(renderer.ReadPixels(pixels));
    ExpectNear(Read(10, 10), {0, 0, 255, 255});

    // A resized texture (a growing atlas) is recreated at its new size.
    const uint8_t yellow[4] = {255, 255, 0, 255};
    // The texture grows from 4x4 to 8x8, so a texel now covers 8 x 6 screen pixels. (10, 10) falls
    // in texel (1, 1) of the old blue corner and (60, 44) in texel (7, 7) of the yellow fill.
    t->Resize(8, 8, yellow);
    renderer.BeginFrame(Color::Black());
    DrawQuad(renderer, *t, 0, 0, 64, 48);
    renderer.EndFrame();
    ASSERT_TRUE(renderer.ReadPixels(pixels));
    ExpectNear(Read(10, 10), {0, 0, 255, 255});  // the old 4x4 corner is kept
    ExpectNear(Read(60, 44), {255, 255, 0, 255});
    // The copy at the old size has to be dropped, not kept beside the new one.
    EXPECT_EQ(renderer.CachedTextureCount(), 1u);
}

TEST_F(OffscreenTest, ClipRectLimitsDrawingUntilTheNextFrame) {
    renderer.BeginFrame(Color::Black());
    renderer.SetClipRect(16, 0, 32, 48);
    DrawQuad(renderer, *Texture::White(), 0, 0, 64, 48);
    renderer.EndFrame();
    ASSERT_TRUE(renderer.ReadPixels(pixels));
    ExpectNear(Read(8, 24), {0, 0, 0, 255});
    ExpectNear(Read(20, 24), {255, 255, 255, 255});
    ExpectNear(Read(56, 24), {0, 0, 0, 255});

    renderer.BeginFrame(Color::Black());
    DrawQuad(renderer, *Texture::White(), 0, 0, 64, 48);
    renderer.EndFrame();
    ASSERT_TRUE(renderer.ReadPixels(pixels));
    // This frame sets no clip, so white at x = 8, black a moment ago, shows that the earlier clip
    // has ended.
    ExpectNear(Read(8, 24), {255, 255, 255, 255});
}

TEST_F(OffscreenTest, WritesAPngThatReadsBackPixelForPixel) {
    renderer.BeginFrame(Color(0.2f, 0.4f, 0.6f));
    // The test's only pointer to this texture is gone when the statement ends, before EndFrame, so
    // drawing must not depend on the caller keeping it.
    DrawQuad(renderer, *Solid(250, 10, 30), 4, 4, 20, 20);
    renderer.EndFrame();
    ASSERT_TRUE(renderer.ReadPixels(pixels));
    test::TempFolder dir;
    const std::string path = (dir / "frame.png").string();
    ASSERT_TRUE(renderer.WritePng(path));
    auto back = PngFile::Read(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 64);
    EXPECT_EQ(back->Height(), 48);
    // PNG is lossless, so the comparison is exact and includes alpha.
    EXPECT_EQ(back->Pixels(), pixels);
    EXPECT_FALSE(renderer.WritePng("/nonexistent-folder/x/frame.png"));
    EXPECT_EQ(PngFile::Read((dir / "missing.png").string()), nullptr);
}

TEST(NullRendererTest, ReportsItsSizeAndProducesNothing) {
    NullRenderer r(720, 1280);
    EXPECT_FALSE(r.Draws());
    EXPECT_EQ(r.Width(), 720);
    std::vector<uint8_t> px;
    // With nothing drawn, both reading and writing have to report failure instead of handing out
    // an empty picture as a success.
    EXPECT_FALSE(r.ReadPixels(px));
    EXPECT_FALSE(r.WritePng("/tmp/never.png"));
}

// Runs on whatever video driver the environment gives (dummy under CTest, X11 under Xvfb).
TEST(SdlWindowRendererTest, OpensAWindowDrawsAndReadsTheFrameBack) {
    SdlWindowRenderer window(120, 200);
    if (!window.Ok()) GTEST_SKIP() << "no video driver can make a window here";
    ASSERT_GT(window.Width(), 0);
    ASSERT_GT(window.Height(), 0);
    // A window system may grant another size than the one asked for, so positions are worked out
    // from the actual size.
    const int w = window.Width(), h = window.Height();
    window.BeginFrame(Color(0, 0, 0));
    DrawQuad(window, *Solid(0, 255, 0), 0, 0, float(w) / 2, float(h));
    std::vector<uint8_t> px;
    // Read before EndFrame, unlike in the offscreen tests: once SDL has presented a frame, the
    // contents of the back buffer are no longer defined.
    ASSERT_TRUE(window.ReadPixels(px));
    window.EndFrame();
    // A quarter and three quarters of the width are the middles of the green and the bare half,
    // far from the edge between them.
    ExpectNear(At(px, w, w / 4, h / 2), {0, 255, 0, 255});
    ExpectNear(At(px, w, w * 3 / 4, h / 2), {0, 0, 0, 255});
    EXPECT_GE(window.PixelsPerPoint(), 1.0f);
    // Only recorded, because acceleration depends on the machine and its driver.
    RecordProperty("accelerated", window.Accelerated() ? "yes" : "no");
}

}  // namespace
}  // namespace tess
