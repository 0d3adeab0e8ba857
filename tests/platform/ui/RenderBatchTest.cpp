/*
 * Checks which draw calls a tree of canvases, images and texts turns into. The canvas renderer
 * runs as an engine stage and submits to a backend that records calls, so a test builds its
 * objects, steps a frame through Frame() and inspects textures, vertices and indices. Neighbours
 * in draw order that share a texture are expected to merge, and whatever cannot be seen is
 * expected to add nothing. Object positions grow upwards from the canvas centre, while recorded
 * vertices are in window pixels counted from the top left.
 */
#include <gtest/gtest.h>

#include "platform/render/RecordingRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

namespace tess {
namespace {

class RenderBatchTest : public test::EngineFixture {
protected:
    // The window has the canvas's reference size, so one reference unit is one pixel until a test
    // resizes it. The renderer is built on the backend and therefore has to be declared after it.
    RecordingRenderer backend{1080, 1920};
    CanvasRenderer renderer{backend};
    Canvas* canvas = Canvas::Create(engine, "canvas");
    // Two sprites on separate textures, so images using one cannot be merged with images using the
    // other.
    std::shared_ptr<Sprite> spriteA = Sprite::Create(std::make_shared<Texture>(8, 8));
    std::shared_ptr<Sprite> spriteB = Sprite::Create(std::make_shared<Texture>(8, 8));

    void SetUp() override { engine.AddStage(&renderer); }
    // The engine belongs to the base class and outlives this fixture's members, so the stage has
    // to be taken out before the renderer is destroyed.
    void TearDown() override { engine.RemoveStage(&renderer); }

    Image* AddImage(std::shared_ptr<Sprite> sprite, Vec2 position = {0, 0}, GameObject* parent = nullptr,
                    Vec2 size = {10, 10}) {
        GameObject* go = engine.CreateObject("image", parent ? parent : &canvas->gameObject());
        go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, size, position);
        Image* image = go->AddComponent<Image>();
        image->sprite = std::move(sprite);
        return image;
    }
    // The renderer stage runs inside Step(), so the recording is complete when this returns.
    // Callers that keep looking at one frame's calls while stepping others should take a copy, as
    // auto calls = Frame() does.
    const std::vector<RecordingRenderer::DrawCall>& Frame() {
        Step();
        return backend.Calls();
    }
    // Centre of the first quad of a draw call, in the backend's top-left pixel space.
    static Vec2 QuadCentre(const RecordingRenderer::DrawCall& call, int quad = 0) {
        // The mean of the four corners is the centre however the quad is turned or scaled.
        Vec2 c{0, 0};
        for (int i = 0; i < 4; ++i) c += Vec2(call.vertices[quad * 4 + i].x, call.vertices[quad * 4 + i].y);
        return c / 4;
    }
};

TEST_F(RenderBatchTest, ImagesSharingATextureBecomeOneDrawCall) {
    for (int i = 0; i < 100; ++i) AddImage(spriteA, {float(i % 10) * 20, float(i / 10) * 20});
    const auto& calls = Frame();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].texture, spriteA->texture().get());
    // Four vertices and six indices for each of the 100 quads.
    EXPECT_EQ(calls[0].vertices.size(), 400u);
    EXPECT_EQ(calls[0].indices.size(), 600u);
    // Indices are offset as quads are merged: the second quad's vertices start at 4, so its first
    // index has to be 4 and not 0.
    EXPECT_EQ(calls[0].indices[6], 4);  // the second quad's first triangle
    EXPECT_EQ(renderer.LastFrame().drawCalls, 1);
    EXPECT_EQ(renderer.LastFrame().vertices, 400);
    EXPECT_EQ(renderer.LastFrame().graphics, 100);
}

TEST_F(RenderBatchTest, TextureChangesInDrawOrderSplitBatches) {
    // The textures alternate A B A B A B. Merging across them would change the draw order, so each
    // image keeps its own call.
    for (int i = 0; i < 6; ++i) AddImage(i % 2 ? spriteB : spriteA);
    EXPECT_EQ(Frame().size(), 6u);
    // Reordering the same images so each texture is contiguous merges them again.
    const auto& kids = canvas->gameObject().Children();
    // Works on a copy, because SetAsLastSibling() reorders the list the reference looks at.
    std::vector<GameObject*> children(kids.begin(), kids.end());
    // Moves the three A images behind the B images, giving B B B A A A and so two calls.
    for (int i = 0; i < 6; i += 2) children[size_t(i)]->SetAsLastSibling();
    const auto& calls = Frame();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].texture, spriteB->texture().get());
    EXPECT_EQ(calls[1].texture, spriteA->texture().get());
    // Untextured images share the white texture with each other.
    AddImage(nullptr);
    AddImage(nullptr);
    EXPECT_EQ(Frame().size(), 3u);
}

TEST_F(RenderBatchTest, SkipsHiddenObjectsDisabledGraphicsAndInvisibleQuads) {
    // Everything that must stay out uses spriteB, so any leak shows up as a second call with
    // another texture. The cases are a hidden object, the child of a hidden object, a disabled
    // graphic, a colour with zero alpha and a fill of zero.
    Image* shown = AddImage(spriteA);
    Image* hiddenParent = AddImage(spriteB);
    AddImage(spriteB, {0, 0}, &hiddenParent->gameObject());
    hiddenParent->gameObject().SetActive(false);
    AddImage(spriteB)->SetEnabled(false);
    AddImage(spriteB)->color = Color(1, 1, 1, 0);
    Image* emptyFill = AddImage(spriteB);
    emptyFill->type = Image::Type::Filled;
    emptyFill->fillAmount = 0;
    const auto& calls = Frame();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].texture, shown->sprite->texture().get());
}

TEST_F(RenderBatchTest, CanvasesDrawBySortingOrderThenRootOrder) {
    // The front canvas is created before the back one, so creation order alone would fail the
    // checks. Orders -1, 0 and 5 have to draw B, then white, then A.
    Canvas* front = Canvas::Create(engine, "front", 5);
    Canvas* back = Canvas::Create(engine, "back", -1);
    AddImage(spriteA, {}, &front->gameObject());
    AddImage(spriteB, {}, &back->gameObject());
    auto white = Sprite::Create(nullptr);
    AddImage(white);  // on the first canvas, order 0
    const auto& calls = Frame();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].texture, spriteB->texture().get());
    EXPECT_EQ(calls[1].texture, Texture::White().get());
    EXPECT_EQ(calls[2].texture, spriteA->texture().get());
}

TEST_F(RenderBatchTest, VerticesFollowTheWorldTransformIntoScreenPixels) {
    GameObject* parent = engine.CreateObject("parent", &canvas->gameObject());
    parent->AddComponent<RectTransform>();
    parent->transform.localPosition = {100, 50, 0};
    parent->transform.localScale = {2, 2, 1};
    parent->transform.SetLocalEulerAngles({0, 0, 90});
    Image* child = AddImage(spriteA, {30, 0}, parent, {10, 20});
    // (30, 0) turned a quarter to (0, 30), scaled to (0, 60), moved by (100, 50): reference (640, 1070).
    auto calls = Frame();
    ASSERT_EQ(calls.size(), 1u);
    Vec2 c = QuadCentre(calls[0]);
    EXPECT_NEAR(c.x, 640, 1e-3);
    // The backend counts y from the top, so reference height 1070 lands at 1920 - 1070 = 850.
    EXPECT_NEAR(c.y, 1920 - 1070, 1e-3);
    // The 10 x 20 quad turned a quarter and doubled is 40 wide and 20 high on screen.
    float minX = 1e9f, maxX = -1e9f;
    for (const Vertex2D& v : calls[0].vertices) minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    EXPECT_NEAR(maxX - minX, 40, 1e-3);

    // In a wide window the same point goes through the letterbox.
    backend.SetSize(1920, 1080);
    calls = Frame();
    c = QuadCentre(calls[0]);
    // The height limits the scale to 0.5625, which makes the canvas 1080 * 0.5625 = 607.5 pixels
    // wide and leaves a bar of (1920 - 607.5) / 2 = 656.25 on the left. The centre therefore moves
    // to (1016.25, 478.125).
    const float s = 1080.0f / 1920;
    EXPECT_NEAR(c.x, 656.25f + 640 * s, 1e-2);
    EXPECT_NEAR(c.y, 1080 - 1070 * s, 1e-2);
    EXPECT_TRUE(backend.HasClip());
    // The clip is in whole pixels: from 656.25 and 607.5 it becomes 656 and 608, which still
    // reaches the canvas's right edge at 1263.75.
    EXPECT_EQ(backend.ClipX(), 656);
    EXPECT_EQ(backend.ClipWidth(), 608);
    EXPECT_EQ(backend.ClipHeight(), 1080);
    // The screen reports the whole window, not the letterboxed part.
    EXPECT_EQ(renderer.GetScreen().Width(), 1920);
    (void)child;
}

TEST_F(RenderBatchTest, AlphaMultipliesDisplayAlphaAndGroupFaders) {
    GameObject* group = engine.CreateObject("group", &canvas->gameObject());
    group->AddComponent<RectTransform>();
    auto* fader = group->AddComponent<CanvasGroup>();
    fader->alpha = 0.5f;
    Image* image = AddImage(spriteA, {}, group);
    image->color = Color(1, 0.5f, 0, 0.8f);
    image->SetDisplayAlpha(0.5f);
    auto calls = Frame();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].vertices[0].a, 51);  // 0.8 * 0.5 * 0.5 * 255
    // Green is 0.5 * 255 rounded up to 128. It is not multiplied by the alpha, which would have
    // given about 26.
    EXPECT_EQ(calls[0].vertices[0].g, 128);
    // A group that ignores its parents starts over from its own alpha.
    GameObject* inner = engine.CreateObject("inner", group);
    inner->AddComponent<RectTransform>();
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    innerGroup->alpha = 0.4f;
    innerGroup->ignoreParentGroups = true;
    // Under the inner group the outer 0.5 no longer counts; if it did, the alpha would be about 20
    // instead of 41.
    image->gameObject().SetParent(inner);
    calls = Frame();
    EXPECT_EQ(calls[0].vertices[0].a, 41);  // 0.8 * 0.5 * 0.4 * 255
    // Fading to zero removes the draw.
    image->CrossFadeAlpha(0, 0);
    // Gives the fade a full frame before the one that is inspected, so the result does not depend
    // on whether fades or drawing come first within a frame.
    Step();
    EXPECT_TRUE(Frame().empty());
}

TEST_F(RenderBatchTest, TextDrawsFromItsAtlasAndOnlyItsGlyphQuads) {
    GameObject* go = engine.CreateObject("label", &canvas->gameObject());
    go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {600, 100}, {0, 0});
    Text* text = go->AddComponent<Text>();
    text->text = "<b>1,234</b> x";
    AddImage(spriteA);
    const auto& calls = Frame();
    // One call for the text's atlas and one for the image added after it, since their textures
    // differ.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].texture, text->MainTexture().get());
    EXPECT_EQ(calls[0].vertices.size(), 6u * 4);  // 1 , 2 3 4 x: tags and the space draw nothing
    // Glyphs are rendered once and then reused, so three further frames with unchanged text must
    // leave the count where it was.
    const int64_t renders = Font::RenderCount();
    Step(3);
    EXPECT_EQ(Font::RenderCount(), renders);
    EXPECT_EQ(renderer.LastFrame().passes, 1);
}

TEST_F(RenderBatchTest, ClearsWithTheBackground) {
    Frame();
    EXPECT_EQ(backend.LastClear(), Color::Hex(0x141a33));
    // The background is a plain field read for each frame, so the new colour shows in the next
    // clear.
    renderer.background = Color::Black();
    Frame();
    EXPECT_EQ(backend.LastClear(), Color::Black());
}

}  // namespace
}  // namespace tess
