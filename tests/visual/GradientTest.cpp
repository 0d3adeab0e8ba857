/*
 * Checks gradients at three levels: the matrix and interpolation helpers, the component that
 * recolours a graphic's vertices, and the background that shows a two-texel texture. The helpers
 * turn a position into a gradient coordinate whose y runs from 0 at m_color2 to 1 at m_color1, and
 * the vertex tests then expect the colours that follow from it. Mesh tests read Vertices() after a
 * change, while plain field edits need a Step() first. Colours are compared after conversion to 8
 * bits, so the expected values are often fractions of 255.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "VisualFixture.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "visual/GradientBackground.h"
#include "visual/UIGradientUtils.h"
#include "visual/UITextGradient.h"

namespace tess::test {
namespace {

constexpr Color Red{1, 0, 0, 1}, Blue{0, 0, 1, 1};

// The index goes into the failure message, since the callers loop over many vertices and a bare
// colour mismatch would not tell which one is wrong.
void ExpectColor(const Color& actual, const Color& expected, const char* what, size_t index) {
    EXPECT_FLOAT_EQ(actual.r, expected.r) << what << " " << index;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << what << " " << index;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << what << " " << index;
    EXPECT_FLOAT_EQ(actual.a, expected.a) << what << " " << index;
}

std::vector<UIVertex> WhiteVertices(size_t count) {
    return std::vector<UIVertex>(count, UIVertex{{0, 0, 0}, Color::White(), {0, 0}});
}

// With dir = (cos, sin), the matrix must give y = 0.5 + sin * (x - 0.5) + cos * (y - 0.5). At 90
// degrees that is just the old x, so the corner (1, 0) gets y = 1 and the gradient runs across
// instead of up.
TEST(UIGradientUtilsTest, UnitMatrixRotatesAboutTheCentre) {
    for (float angle : {0.0f, 30.0f, 90.0f, 135.0f, -60.0f}) {
        const Vec2 dir = UIGradientUtils::RotationDir(angle);
        const double a = angle * std::numbers::pi / 180;
        EXPECT_NEAR(dir.x, std::cos(a), 1e-6);
        EXPECT_NEAR(dir.y, std::sin(a), 1e-6);
        const auto m = UIGradientUtils::LocalPositionMatrix({0, 0, 1, 1}, dir);
        for (Vec2 p : UIGradientUtils::VerticePositions()) {
            const Vec2 q = m * p;
            // Only y is compared with a formula, as it is the gradient coordinate; x is held by
            // the distance check alone, which would accept a mirrored x.
            EXPECT_NEAR(q.y, 0.5f + dir.y * (p.x - 0.5f) + dir.x * (p.y - 0.5f), 1e-6) << angle;
            // A rotation keeps the distance from the centre.
            EXPECT_NEAR(Vec2::Distance(q, {0.5f, 0.5f}), Vec2::Distance(p, {0.5f, 0.5f}), 1e-6) << angle;
        }
    }
}

// Each unit-square point is scaled into the rectangle and must land where the unit matrix puts the
// original. For example (0.25, 0.5) becomes (0, 40), which must map like (0.25, 0.5).
TEST(UIGradientUtilsTest, MatrixMapsAnyRectangleToTheUnitSquare) {
    // A rectangle at (-50, 20) sized 200 x 40 maps like the unit square.
    const tess::Rect r{-50, 20, 200, 40};
    for (float angle : {0.0f, 90.0f, 30.0f}) {
        const Vec2 dir = UIGradientUtils::RotationDir(angle);
        const auto m = UIGradientUtils::LocalPositionMatrix(r, dir);
        const auto unit = UIGradientUtils::LocalPositionMatrix({0, 0, 1, 1}, dir);
        for (Vec2 p : {Vec2{0, 0}, Vec2{1, 1}, Vec2{1, 0}, Vec2{0.25f, 0.5f}}) {
            const Vec2 inRect{r.x + p.x * r.width, r.y + p.y * r.height};
            EXPECT_NEAR((m * inRect).x, (unit * p).x, 1e-5) << angle;
            EXPECT_NEAR((m * inRect).y, (unit * p).y, 1e-5) << angle;
        }
    }
    // At angle 0 the y coordinate is the plain height within the rectangle, so y = 20 gives 0 and
    // y = 20 + 40 = 60 gives 1.
    const auto level = UIGradientUtils::LocalPositionMatrix(r, UIGradientUtils::RotationDir(0));
    EXPECT_NEAR((level * Vec2{-50, 20}).y, 0.0f, 1e-6);  // bottom edge
    EXPECT_NEAR((level * Vec2{150, 60}).y, 1.0f, 1e-6);  // top edge
}

TEST(UIGradientUtilsTest, ScalarAndColourHelpers) {
    // Equal ends give 0 instead of a division by zero. Otherwise the result is (value - a) / (b -
    // a): (3 - 2) / 4 = 0.25, and (10 - 2) / 4 = 2.
    EXPECT_EQ(UIGradientUtils::InverseLerp(2, 2, 7), 0.0f);
    EXPECT_FLOAT_EQ(UIGradientUtils::InverseLerp(2, 6, 3), 0.25f);
    EXPECT_FLOAT_EQ(UIGradientUtils::InverseLerp(2, 6, 10), 2.0f);  // unclamped

    // The corners come in the order bottom left, bottom right, top left, top right. Halfway
    // across, the bottom is (0.5, 0, 0, 0.5) and the top (0.5, 1, 0.5, 1); a quarter of the way up
    // gives alpha 0.5 * 0.75 + 1 * 0.25 = 0.625.
    const Color c =
        UIGradientUtils::Bilerp({0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}, {0.5f, 0.25f});
    ExpectColor(c, {0.5f, 0.25f, 0.125f, 0.625f}, "bilerp", 0);
    // A coordinate outside 0 to 1 extrapolates, so a caller that needs a displayable colour has to
    // clamp it afterwards.
    const Color beyond =
        UIGradientUtils::Bilerp(Color::Black(), Color::White(), Color::Black(), Color::White(), {1.5f, 0});
    EXPECT_FLOAT_EQ(beyond.r, 1.5f);

    // A square leaves a unit direction as it is. At 200 x 100 the x part is scaled by 100 / 200,
    // giving (0.5, 1), and dividing by its length sqrt(1.25) makes it a unit vector again.
    const Vec2 square = UIGradientUtils::CompensateAspectRatio({0, 0, 100, 100}, {0.6f, 0.8f});
    EXPECT_NEAR(square.x, 0.6f, 1e-6);
    EXPECT_NEAR(square.y, 0.8f, 1e-6);
    const Vec2 wide = UIGradientUtils::CompensateAspectRatio({0, 0, 200, 100}, {1, 1});
    EXPECT_NEAR(wide.x, 0.5f / std::sqrt(1.25f), 1e-6);
    EXPECT_NEAR(wide.Length(), 1.0f, 1e-6);
}

// Positions and texture coordinates are unclamped floats, but colours pass through 8 bits. At t =
// 2 the position runs on to x = 200, while the green channel stops at 1.
TEST(UIGradientUtilsTest, VertexLerpInterpolatesPositionTexCoordAndEightBitColour) {
    const UIVertex a{{0, 10, 0}, {0, 0, 0, 1}, {0, 0}};
    const UIVertex b{{100, 20, 4}, {1, 1, 1, 1}, {1, 0.5f}};
    UIVertex c;
    UIGradientUtils::Lerp(a, b, 0.5f, c);
    EXPECT_FLOAT_EQ(c.position.x, 50);
    EXPECT_FLOAT_EQ(c.position.y, 15);
    EXPECT_FLOAT_EQ(c.position.z, 2);
    EXPECT_FLOAT_EQ(c.uv.x, 0.5f);
    EXPECT_FLOAT_EQ(c.uv.y, 0.25f);
    EXPECT_FLOAT_EQ(c.color.r, 127.0f / 255.0f);  // 127.5 in 8 bits, truncated
    EXPECT_FLOAT_EQ(c.color.a, 1.0f);
    UIGradientUtils::Lerp(a, b, 2.0f, c);  // unclamped
    EXPECT_FLOAT_EQ(c.position.x, 200);
    EXPECT_FLOAT_EQ(c.color.g, 1.0f);  // colour channels stay within 8 bits
}

class TextGradientTest : public VisualFixture {
protected:
    // The fields are plain, so setting them does not itself mark the mesh for rebuilding; the
    // tests call this before they first read the vertices.
    UITextGradient* AddGradient(Graphic* graphic, Color color1, Color color2, float angle) {
        auto* g = graphic->gameObject().AddComponent<UITextGradient>();
        g->m_color1 = color1;
        g->m_color2 = color2;
        g->m_angle = angle;
        return g;
    }
};

// Which gradient end each corner of a quad takes (upper left, upper right, lower right, lower left).
TEST_F(TextGradientTest, EveryGlyphQuadCarriesTheWholeGradient) {
    struct Case {
        float angle;
        bool corner1[4];  // true: m_color1, false: m_color2
    };
    // The corners follow from the rotated y. At 90 degrees y equals the old x, so the two right
    // corners take m_color1; at 180 it is 1 - y, which swaps top and bottom.
    const Case cases[] = {
        {0, {true, true, false, false}},
        {90, {false, true, true, false}},
        {180, {false, false, true, true}},
        {-90, {true, false, false, true}},
    };
    for (const Case& c : cases) {
        // Two lines, a tag and spaces: every character's quad gets the same pattern wherever it stands.
        Text* text = MakeText("<b>Ab</b> c\nWide line");
        AddGradient(text, Red, Blue, c.angle);
        const auto& v = text->Vertices();
        // The 21 characters are 12 up to and including the line break and 9 after it; tag
        // characters, spaces and the break have quads as well.
        ASSERT_EQ(v.size(), 4u * 21);
        for (size_t i = 0; i < v.size(); ++i)
            ExpectColor(v[i].color, c.corner1[i % 4] ? Red : Blue, "vertex", i);
        // Removes this case's text so that the next case does not share the canvas with it.
        engine.Destroy(&text->gameObject());
    }
}

// The corner offsets are 0.5 * sin 45 + 0.5 * cos 45 = 0.707 along the diagonal and cancel out
// across it. Without clamping, the upper right would be brighter than white and the lower left
// darker than black.
TEST_F(TextGradientTest, FortyFiveDegreesClampsTheCornersAndTruncatesToEightBits) {
    Text* text = MakeText("x");
    AddGradient(text, Color::White(), Color::Black(), 45);
    const auto& v = text->Vertices();
    ASSERT_EQ(v.size(), 4u);
    // Gradient coordinates 0.5, 1.207, 0.5, -0.207: the middle ones are half grey, 127.5 truncated.
    const float half = 127.0f / 255.0f;
    ExpectColor(v[0].color, {half, half, half, 1}, "corner", 0);
    ExpectColor(v[1].color, Color::White(), "corner", 1);
    ExpectColor(v[2].color, {half, half, half, 1}, "corner", 2);
    ExpectColor(v[3].color, Color::Black(), "corner", 3);
}

TEST_F(TextGradientTest, TextColourMultipliesTheGradient) {
    Text* plain = MakeText("ab");
    plain->color = Color::Hex(0x3366cc, 0.8f);
    AddGradient(plain, Color::White(), Color::White(), 0);
    // White is the neutral factor, so the text's own colour and alpha must come through unchanged.
    for (const UIVertex& v : plain->Vertices()) ExpectColor(v.color, plain->color, "white gradient", 0);

    Text* tinted = MakeText("ab");
    tinted->color = Color::Hex(0x808080, 0.8f);
    AddGradient(tinted, {1, 0.5f, 0, 1}, Blue, 0);
    const auto& v = tinted->Vertices();
    ExpectColor(v[0].color, {128 / 255.0f, 64 / 255.0f, 0, 0.8f}, "top", 0);  // 128 * 0.5 = 64
    ExpectColor(v[3].color, {0, 0, 128 / 255.0f, 0.8f}, "bottom", 3);
}

// Calls ModifyMesh directly to pass counts a text of whole quads does not produce. With 6
// vertices, numbers 4 and 5 start the pattern again and are both red; the loop must not write past
// the end.
TEST_F(TextGradientTest, VertexCountsThatAreNotAMultipleOfFourRepeatTheCornerPattern) {
    UITextGradient* g = AddGradient(MakeText(""), Red, Blue, 0);
    for (size_t count : {1u, 3u, 6u, 7u}) {
        std::vector<UIVertex> v = WhiteVertices(count);
        g->ModifyMesh(v);
        for (size_t i = 0; i < count; ++i) ExpectColor(v[i].color, i % 4 < 2 ? Red : Blue, "vertex", i);
    }
}

TEST_F(TextGradientTest, WorksOnImageQuads) {
    GameObject* go = MakeUiObject("image", {200, 100});
    Image* image = go->AddComponent<Image>();
    AddGradient(image, Red, Blue, 0);
    const auto& v = image->Vertices();
    ASSERT_EQ(v.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // The expected colour is chosen by height, not by index, so the check does not rely on the
        // order in which an image lists its corners.
        const bool upper = v[i].position.y > 0;
        ExpectColor(v[i].color, upper ? Red : Blue, "image corner", i);
    }
}

TEST_F(TextGradientTest, SwitchedOffOrEditedTheMeshIsRebuilt) {
    Text* text = MakeText("ab");
    UITextGradient* g = AddGradient(text, Red, Blue, 0);
    ExpectColor(text->Vertices()[0].color, Red, "on", 0);

    // Two paths are checked while the effect is off: a direct call must leave the vertices white,
    // and the text must drop the gradient from its own mesh without waiting for a frame.
    std::vector<UIVertex> direct = WhiteVertices(4);
    g->SetEnabled(false);
    g->ModifyMesh(direct);
    ExpectColor(direct[0].color, Color::White(), "off, direct call", 0);
    ExpectColor(text->Vertices()[0].color, Color::White(), "off", 0);

    g->SetEnabled(true);
    ExpectColor(text->Vertices()[0].color, Red, "on again", 0);
    g->m_color1 = Color{0, 1, 0, 1};
    Step();  // field edits are picked up by the next frame
    ExpectColor(text->Vertices()[0].color, {0, 1, 0, 1}, "edited", 0);
    ExpectColor(text->Vertices()[3].color, Blue, "edited", 3);
}

class GradientBackgroundTest : public VisualFixture {
protected:
    // The image and colours are assigned while the BuildScope is still open, because the component
    // takes its colours once at creation. A null colour keeps the component's default.
    GradientBackground* Make(const Color* bottom = nullptr, const Color* top = nullptr) {
        Engine::BuildScope scope(engine);
        GameObject* go = MakeUiObject("background", {1080, 1920});
        auto* background = go->AddComponent<GradientBackground>();
        background->image = go->AddComponent<RawImage>();
        if (bottom) background->bottomColor = *bottom;
        if (top) background->topColor = *top;
        return background;
    }
    // A texel is four bytes and the texture is one texel wide, so row 1 starts at byte 4. With a
    // wider texture this offset would be wrong.
    static std::vector<uint8_t> Texel(const Texture& t, int row) {
        const auto& p = t.Pixels();
        return {p.begin() + row * 4, p.begin() + row * 4 + 4};
    }
};

TEST_F(GradientBackgroundTest, DefaultsShowWhiteAtTheBottomAndBlackAtTheTop) {
    GradientBackground* b = Make();
    ASSERT_TRUE(b->backgroundTexture);
    const Texture& t = *b->backgroundTexture;
    EXPECT_EQ(t.Width(), 1);
    EXPECT_EQ(t.Height(), 2);
    EXPECT_FALSE(t.pointFilter);  // blended by linear filtering
    // Rows run top to bottom.
    EXPECT_EQ(Texel(t, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(Texel(t, 1), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(b->image->texture, b->backgroundTexture);
}

TEST_F(GradientBackgroundTest, ColoursAreTakenOnceWhenCreated) {
    // An alpha of 0.5 becomes 127.5 and is stored as 128, so texture colours round where vertex
    // colours truncate.
    const Color navy = Color::Hex(0x141a33), dusk = Color::Hex(0x26305c, 0.5f);
    GradientBackground* b = Make(&navy, &dusk);
    const Texture& t = *b->backgroundTexture;
    EXPECT_EQ(Texel(t, 1), (std::vector<uint8_t>{0x14, 0x1a, 0x33, 255}));
    EXPECT_EQ(Texel(t, 0), (std::vector<uint8_t>{0x26, 0x30, 0x5c, 128}));
    // After three frames neither the pixels nor the version have moved, so a later edit of
    // bottomColor is not followed, unlike the fields of UITextGradient.
    const uint64_t version = t.Version();
    b->bottomColor = Color::White();
    Step(3);
    EXPECT_EQ(Texel(t, 1), (std::vector<uint8_t>{0x14, 0x1a, 0x33, 255}));
    EXPECT_EQ(t.Version(), version);
}

}  // namespace
}  // namespace tess::test
