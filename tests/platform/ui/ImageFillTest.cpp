/*
 * Checks the quads that images build for filled, sliced, simple and aspect-preserving display, and
 * for a raw image's texture window. The tests set fields on a component, ask it for Vertices() and
 * compare areas, positions and texture coordinates; no frame is stepped, so the mesh has to be
 * brought up to date by that call. Vertices come four to a quad: upper left, upper right, lower
 * right, lower left for an unrotated one. Positions grow upwards while the v coordinate grows
 * downwards, which is why the two run opposite ways in the checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "support/EngineFixture.h"

namespace tess {
namespace {

// Total area of the quads (each a convex polygon in vertex order, possibly with a repeated vertex).
float Area(const std::vector<UIVertex>& v) {
    // Shoelace formula: a collects twice the signed area of one quad, so a 10 x 10 quad gives 200
    // or -200 and adds 100. The absolute value makes the winding irrelevant, and a repeated vertex
    // contributes nothing, so triangles count correctly. Overlapping quads are counted twice,
    // which lets an area check expose them.
    float total = 0;
    for (size_t q = 0; q + 3 < v.size(); q += 4) {
        float a = 0;
        for (size_t i = 0; i < 4; ++i) {
            const Vec3& p = v[q + i].position;
            const Vec3& n = v[q + (i + 1) % 4].position;
            a += p.x * n.y - n.x * p.y;
        }
        total += std::abs(a) * 0.5f;
    }
    return total;
}

// The 30 x 30 texture divides evenly into thirds, which keeps the expected texture coordinates of
// the sprite and border tests simple.
class ImageFillTest : public test::EngineFixture {
protected:
    Canvas* canvas = Canvas::Create(engine, "canvas");
    std::shared_ptr<Texture> texture = std::make_shared<Texture>(30, 30);

    template <class T = Image>
    T* Make(Vec2 size) {
        // Centred on the canvas with no offset, so mesh positions run from minus half to plus half
        // the size: a 200 x 100 image spans -100 to 100 and -50 to 50. The expected positions in
        // the tests rely on this.
        GameObject* go = engine.CreateObject("image", &canvas->gameObject());
        go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, size, {0, 0});
        return go->AddComponent<T>();
    }
    // Leaves the origin and direction at their defaults; tests that depend on them set them
    // afterwards, before asking for vertices.
    Image* Filled(Image::FillMethod method, float amount, Vec2 size = {200, 100}) {
        Image* image = Make(size);
        image->type = Image::Type::Filled;
        image->fillMethod = method;
        image->fillAmount = amount;
        return image;
    }
};

TEST_F(ImageFillTest, FillCoversItsShareOfTheRectangle) {
    const float amounts[] = {0, 0.125f, 0.25f, 0.5f, 0.75f, 1};
    for (Image::FillMethod method :
         {Image::FillMethod::Radial360, Image::FillMethod::Horizontal, Image::FillMethod::Vertical})
        for (float amount : amounts)
            for (int origin = 0; origin < 4; ++origin) {
                // The straight fills are tried from two origins, the radial one from all four.
                if (method != Image::FillMethod::Radial360 && origin > 1) continue;
                Image* image = Filled(method, amount);
                image->fillOrigin = origin;
                const auto& v = image->Vertices();
                EXPECT_NEAR(Area(v), 200 * 100 * amount, 1.0f)
                    << "method " << int(method) << " amount " << amount << " origin " << origin;
                // However the fill is cut up, it may use at most four quads.
                EXPECT_LE(v.size(), 16u);
            }
}

TEST_F(ImageFillTest, RadialFillStartsAtItsOriginAndTurnsAsAsked) {
    struct Case {
        int origin;
        bool clockwise;
        float minX, maxX, minY, maxY;  // bounds of the covered quarter (rect is 200 x 100, centred)
    } cases[] = {
        {Image::Origin360Top, true, 0, 100, 0, 50},       // clock hand from 12 to 3
        {Image::Origin360Top, false, -100, 0, 0, 50},     // 12 to 9
        {Image::Origin360Bottom, true, -100, 0, -50, 0},  // 6 to 9
        {Image::Origin360Right, true, 0, 100, -50, 0},    // 3 to 6
        {Image::Origin360Left, false, -100, 0, -50, 0},   // 9 to 6
    };
    for (const Case& c : cases) {
        Image* image = Filled(Image::FillMethod::Radial360, 0.25f);
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        const auto& v = image->Vertices();
        // A quarter turn from the middle of an edge is exactly one quadrant, so a single quad is
        // enough.
        ASSERT_EQ(v.size(), 4u);
        // This checks containment alone. The quadrant measures 100 x 50, the same 5000 units a
        // quarter fill has to cover, so together with the area test above it pins the shape down.
        for (const UIVertex& p : v) {
            EXPECT_GE(p.position.x, c.minX - 1e-3f) << c.origin << c.clockwise;
            EXPECT_LE(p.position.x, c.maxX + 1e-3f) << c.origin << c.clockwise;
            EXPECT_GE(p.position.y, c.minY - 1e-3f) << c.origin << c.clockwise;
            EXPECT_LE(p.position.y, c.maxY + 1e-3f) << c.origin << c.clockwise;
        }
    }
}

TEST_F(ImageFillTest, FilledTextureCoordinatesFollowThePositions) {
    Image* image = Filled(Image::FillMethod::Radial360, 0.6f);
    image->sprite = Sprite::Create(texture, {10, 0, 20, 30});  // the right two thirds of the texture
    for (const UIVertex& v : image->Vertices()) {
        // Maps x from -100..100 onto the sprite's 20 texels starting at texel 10 of 30: the left
        // edge gives 1/3, the centre 2/3 and the right edge 1.
        EXPECT_NEAR(v.uv.x, (10 + (v.position.x + 100) / 200 * 20) / 30, 1e-5f);
        EXPECT_NEAR(v.uv.y, (50 - v.position.y) / 100, 1e-5f);
    }
    Image* bar = Filled(Image::FillMethod::Horizontal, 0.5f);
    // Filling half from the right leaves x from 0 to 100. The texture is cut, not squeezed, so u
    // starts at 0.5 on the left edge of what remains.
    bar->fillOrigin = Image::OriginRight;
    const auto& v = bar->Vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].position.x, 0);
    EXPECT_FLOAT_EQ(v[1].position.x, 100);
    EXPECT_FLOAT_EQ(v[0].uv.x, 0.5f);
}

TEST_F(ImageFillTest, FieldChangesRebuildWithoutADirtyCall) {
    Image* image = Filled(Image::FillMethod::Horizontal, 1);
    EXPECT_NEAR(Area(image->Vertices()), 20000, 1);
    image->fillAmount = 0.25f;
    EXPECT_NEAR(Area(image->Vertices()), 5000, 1);
    // A simple image ignores fillAmount, which is still 0.25 here, so the full area returns.
    image->type = Image::Type::Simple;
    EXPECT_NEAR(Area(image->Vertices()), 20000, 1);
    // Without a sprite the image draws with the shared white texture.
    EXPECT_EQ(image->MainTexture(), Texture::White());
    auto sprite = Sprite::Create(texture);
    image->overrideSprite = sprite;
    image->Vertices();
    EXPECT_EQ(image->MainTexture(), texture);
    image->sprite = Sprite::Create(std::make_shared<Texture>(2, 2));
    EXPECT_EQ(image->MainTexture(), texture);  // the override still wins
}

TEST_F(ImageFillTest, SlicedKeepsItsBordersAndStretchesTheMiddle) {
    Image* image = Make({100, 60});
    image->type = Image::Type::Sliced;
    // Borders of 10 texels on each side leave a 10 x 10 middle in the 30 x 30 texture.
    image->sprite = Sprite::Create(texture, {}, {0.5f, 0.5f}, {10, 10, 10, 10});
    const auto& v = image->Vertices();
    // Three columns by three rows of patches, which together still cover 100 x 60.
    ASSERT_EQ(v.size(), 9u * 4);
    EXPECT_NEAR(Area(v), 6000, 0.5f);
    // First quad: the lower left corner, 10 x 10, showing the texture's lower left 10 x 10 texels.
    EXPECT_FLOAT_EQ(v[1].position.x - v[0].position.x, 10);
    EXPECT_FLOAT_EQ(v[0].position.y - v[3].position.y, 10);
    EXPECT_NEAR(v[3].uv.y, 1.0f, 1e-6f);
    // The top edge of the corner patch lies 10 texels above the texture's bottom, which is 20 of
    // 30 counted from the top.
    EXPECT_NEAR(v[0].uv.y, 20.0f / 30, 1e-6f);
    // The centre quad stretches 10 middle texels over 80 x 40.
    EXPECT_FLOAT_EQ(v[4 * 4 + 1].position.x - v[4 * 4].position.x, 80);
    // Quad 4 of 0 to 8 is the centre of the 3 x 3 patches. It is 100 - 10 - 10 = 80 wide on screen
    // but still spans a third of the texture.
    EXPECT_NEAR(v[4 * 4 + 1].uv.x - v[4 * 4].uv.x, 10.0f / 30, 1e-6f);

    image->fillCenter = false;
    EXPECT_EQ(image->Vertices().size(), 8u * 4);
    // Narrower than both borders: they shrink to share the width.
    image->fillCenter = true;
    // The two borders want 20 units but have 15, so each is scaled by 15 / 20 to 7.5. The middle
    // column is left without width, and the total area must still match the rectangle.
    image->Rect()->sizeDelta = {15, 60};
    const auto& narrow = image->Vertices();
    EXPECT_FLOAT_EQ(narrow[1].position.x - narrow[0].position.x, 7.5f);
    EXPECT_NEAR(Area(narrow), 15 * 60, 0.5f);
    // Without a border a sliced image is a plain quad.
    image->sprite = Sprite::Create(texture);
    EXPECT_EQ(image->Vertices().size(), 4u);
}

TEST_F(ImageFillTest, PreserveAspectFitsTheSpriteInsideTheRectangle) {
    Image* image = Make({100, 100});
    // A 200 x 100 sprite in a 100 x 100 rectangle is halved to 100 x 50: full width, with y from
    // -25 to 25.
    image->sprite = Sprite::Create(std::make_shared<Texture>(200, 100));
    image->preserveAspect = true;
    const auto& v = image->Vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].position.y, 25);
    EXPECT_FLOAT_EQ(v[3].position.y, -25);
    EXPECT_FLOAT_EQ(v[0].position.x, -50);
    // The native size comes from the sprite, 200 x 100, and replaces the rectangle's own size.
    image->SetNativeSize();
    EXPECT_EQ(image->Rect()->sizeDelta, Vec2(200, 100));
}

TEST_F(ImageFillTest, RawImageShowsItsUvRect) {
    auto* raw = Make<RawImage>({100, 50});
    EXPECT_EQ(raw->MainTexture(), Texture::White());
    raw->texture = texture;
    // Starts at a quarter of the texture's width and spans half of it, so u runs from 0.25 to 0.75
    // while v covers the full height.
    raw->uvRect = {0.25f, 0, 0.5f, 1};
    const auto& v = raw->Vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(raw->MainTexture(), texture);
    EXPECT_FLOAT_EQ(v[0].uv.x, 0.25f);  // upper left
    EXPECT_FLOAT_EQ(v[2].uv.x, 0.75f);  // lower right
    EXPECT_FLOAT_EQ(v[2].uv.y, 1.0f);
    EXPECT_FLOAT_EQ(v[0].position.y, 25);
}

}  // namespace
}  // namespace tess
