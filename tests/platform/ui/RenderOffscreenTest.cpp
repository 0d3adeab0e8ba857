/*
 * Renders canvases into an offscreen surface and compares single pixels with expected colours, so
 * placement, fills, fades, text and clipping are checked from component to image. A test opens a
 * surface, adds graphics in reference units, draws one frame and then samples the copied bytes.
 * The order matters: Open builds the backend and renderer that Draw uses, and Draw fills the
 * buffer that At reads. The fixture's canvas belongs to the engine, while the renderer is plugged
 * into the engine as a stage and has to be taken out again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/render/OffscreenRenderer.h"
#include "platform/render/PngFile.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"
#include "support/TempFolder.h"

namespace tess {
namespace {

// There is no alpha here: the surface has four bytes per pixel and At drops the fourth.
struct Pixel {
    int r, g, b;
};

// Real frames through the software renderer: what the canvas renderer asks for ends up in pixels.
class RenderOffscreenTest : public test::EngineFixture {
protected:
    // The colour expected wherever no graphic has drawn.
    static constexpr Pixel Navy{0x14, 0x1a, 0x33};

    // Declared before renderer, which is built on it: members are destroyed in reverse order, so
    // the backend outlives the renderer.
    std::unique_ptr<OffscreenRenderer> backend;
    std::unique_ptr<CanvasRenderer> renderer;
    Canvas* canvas = Canvas::Create(engine, "canvas");
    std::vector<uint8_t> pixels;

    // If the backend is not Ok, the assertion leaves just this function. On a first call renderer
    // is then still null, which is why TearDown tests it.
    void Open(int w, int h) {
        if (renderer) engine.RemoveStage(renderer.get());
        backend = std::make_unique<OffscreenRenderer>(w, h);
        ASSERT_TRUE(backend->Ok());
        renderer = std::make_unique<CanvasRenderer>(*backend);
        engine.AddStage(renderer.get());
    }
    void TearDown() override {
        // The fixture's members are destroyed before the base class's engine, so the raw stage
        // pointer must be withdrawn while the renderer still exists.
        if (renderer) engine.RemoveStage(renderer.get());
    }
    // The centre is measured from the canvas's lower left corner with y up, while At counts rows
    // from the top. In a 1080x1920 window a centre of (300, 1600) therefore shows at row 1920 -
    // 1600 = 320.
    template <class T>
    T* Add(Vec2 centre, Vec2 size) {
        GameObject* go = engine.CreateObject("g", &canvas->gameObject());
        go->AddComponent<RectTransform>()->Place({0, 0}, size, centre, {0.5f, 0.5f});
        return go->AddComponent<T>();
    }
    void Draw() {
        Step();
        ASSERT_TRUE(backend->ReadPixels(pixels));
    }
    // x, y: screen pixels, y measured from the top as the surface stores rows.
    Pixel At(int x, int y) const {
        // Rows are packed without padding. At width 1080, pixel (300, 320) starts at byte (320 *
        // 1080 + 300) * 4 = 1383600. Nothing checks the range, so x and y must lie on the surface.
        const uint8_t* p = pixels.data() + (size_t(y) * backend->Width() + x) * 4;
        return {p[0], p[1], p[2]};
    }
    static bool Near(Pixel a, Pixel b, int tolerance = 3) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
};

TEST_F(RenderOffscreenTest, ImagesFillsFadesAndTextLandOnThePixelsTheyShould) {
    // The window is exactly the reference size, so one unit is one pixel and the samples below
    // need no scaling.
    Open(1080, 1920);
    Add<Image>({300, 1600}, {200, 200})->color = Color(1, 0, 0);
    Image* wedge = Add<Image>({800, 1600}, {200, 200});
    wedge->color = Color(0, 1, 0);
    wedge->type = Image::Type::Filled;
    wedge->fillAmount = 0.25f;
    wedge->fillOrigin = Image::Origin360Top;
    Image* faded = Add<Image>({300, 1200}, {200, 200});
    faded->SetDisplayAlpha(0.5f);
    Text* text = Add<Text>({540, 600}, {900, 200});
    text->text = "Tessaroo <b>1,234</b>";
    text->fontSize = 80;
    text->alignment = TextAnchor::MiddleCenter;
    Draw();

    EXPECT_TRUE(Near(At(300, 320), {255, 0, 0}));  // reference (300, 1600)
    EXPECT_TRUE(Near(At(5, 5), Navy));
    // The red image ends at x = 300 + 100 = 400, so this is ten pixels past its edge.
    EXPECT_TRUE(Near(At(410, 320), Navy));
    // A quarter clock-wise from the top: only the upper right quarter is green.
    EXPECT_TRUE(Near(At(850, 270), {0, 255, 0}));
    EXPECT_TRUE(Near(At(750, 270), Navy));
    EXPECT_TRUE(Near(At(850, 370), Navy));
    EXPECT_TRUE(Near(At(750, 370), Navy));
    // Half a white image over the navy: halfway between the two.
    EXPECT_TRUE(Near(At(300, 720), {(0x14 + 255) / 2, (0x1a + 255) / 2, (0x33 + 255) / 2}));

    // Text: ink inside its rectangle (x 90..990, rows 1220..1420), none in the band around it.
    int inside = 0, outside = 0;
    for (int y = 1100; y < 1540; ++y)
        for (int x = 0; x < 1080; ++x) {
            // A tolerance of 0 makes even the faintest antialiased edge count as ink.
            if (Near(At(x, y), Navy, 0)) continue;
            if (x >= 90 && x < 990 && y >= 1220 && y < 1420)
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 2000);
    EXPECT_EQ(outside, 0);

    test::TempFolder dir;
    const std::string path = (dir / "frame.png").string();
    ASSERT_TRUE(backend->WritePng(path));
    auto back = PngFile::Read(path);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Width(), 1080);
    ASSERT_EQ(back->Height(), 1920);
    // The decoded file must match the frame byte for byte, so row order and channel order have to
    // survive the round trip as well as the size.
    EXPECT_EQ(back->Pixels(), pixels);
}

TEST_F(RenderOffscreenTest, WideWindowsShowTheReferenceAreaBetweenBars) {
    Open(800, 600);
    Image* full = Add<Image>({540, 960}, {1080, 1920});
    full->color = Color(1, 0, 0);
    // Reaching past the reference area: clipped, so the bars stay background.
    Add<Image>({540, 960}, {3000, 100})->color = Color(0, 0, 1);
    Text* text = Add<Text>({540, 1500}, {1000, 300});
    text->text = "88";
    text->fontSize = 200;
    text->color = Color(0, 1, 0);
    text->alignment = TextAnchor::MiddleCenter;
    Draw();
    // Scale 600 / 1920; the area is 337.5 wide from x = 231.25.
    EXPECT_TRUE(Near(At(100, 300), Navy));
    EXPECT_TRUE(Near(At(700, 300), Navy));
    EXPECT_TRUE(Near(At(100, 300), Navy));
    // The area ends at 231.25 + 337.5 = 568.75, so x = 240 and x = 560 are just inside its two
    // edges.
    EXPECT_TRUE(Near(At(240, 100), {255, 0, 0}));
    EXPECT_TRUE(Near(At(560, 500), {255, 0, 0}));
    // The blue strip is 100 * 0.3125 = 31.25 pixels high around row 300. Unclipped it would be
    // 937.5 pixels wide and cover both bars, which is what the background samples at x = 100 and x
    // = 700 rule out.
    EXPECT_TRUE(Near(At(400, 300), {0, 0, 255}));
    int green = 0;
    // The text's centre is at row (1920 - 1500) * 0.3125 = 131.25 and its rectangle is 93.75 high,
    // so these rows enclose it. Red has no green in it, so a value above 128 means mostly glyph.
    for (int y = 80; y < 180; ++y)
        for (int x = 240; x < 560; ++x) green += At(x, y).g > 128 ? 1 : 0;
    EXPECT_GT(green, 300);
    EXPECT_NEAR(renderer->GetScreen().Scale(), 0.3125f, 1e-6f);
}

}  // namespace
}  // namespace tess
