#include <gtest/gtest.h>

#include "art/Raster.h"
#include "art/Sdf.h"

namespace tess {
namespace {

TEST(SdfTest, ShapesAreZeroOnTheirEdgesAndNegativeInside) {
    const Vec2 o(0, 0);
    struct Case {
        const char* what;
        float distance, expected;
    };
    const std::vector<Vec2> square = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    const Case cases[] = {
        {"hexagon corner is on the x axis", Sdf::Hexagon({100, 0}, o, 86.6025f), 0},
        {"hexagon flat top edge", Sdf::Hexagon({0, -50}, o, 50), 0},
        {"hexagon centre", Sdf::Hexagon(o, o, 50), -50},
        {"hexagon above its top corner-free edge", Sdf::Hexagon({0, 60}, o, 50), 10},
        {"rounded hexagon keeps its side midpoints", Sdf::RoundedHexagon({0, 86.6025f}, o, 100, 10), 0},
        {"circle", Sdf::Circle({3, 4}, o, 5), 0},
        {"rounded box side", Sdf::RoundedBox({20, 0}, o, {20, 10}, 4), 0},
        {"rounded box rounded corner", Sdf::RoundedBox({20, 10}, o, {20, 10}, 4), 4 * (std::sqrt(2.0f) - 1)},
        {"capsule", Sdf::Capsule({5, 3}, {0, 0}, {10, 0}, 3), 0},
        {"polygon either winding, inside", Sdf::Polygon({0, 0}, square), -10},
        {"polygon outside", Sdf::Polygon({13, 14}, square), 5},
        {"arc on its circle", Sdf::Arc({10, 0}, o, 10, 0, 0.5f, 2), -2},
        {"arc behind its opening", Sdf::Arc({-10, 0}, o, 10, 0, 0.5f, 2), 20 * std::cos(0.25f) - 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.distance, c.expected, 1e-3f) << c.what;
    std::vector<Vec2> reversed(square.rbegin(), square.rend());
    EXPECT_NEAR(Sdf::Polygon({0, 0}, reversed), -10, 1e-4f);
}

TEST(RasterTest, EdgesKeepTheShapeColourWithPartialAlpha) {
    Raster r(16, 4);
    // A red half-plane whose edge runs through the middle of column 8.
    r.Fill([](Vec2 p) { return p.x - 8.5f; }, Rgba::Hex(0xff0000));
    const auto px = r.ToRgba8();
    auto at = [&](int x, int c) { return px[size_t(x) * 4 + c]; };
    EXPECT_EQ(at(8, 3), 128);  // pixel centre on the edge: half covered
    EXPECT_EQ(at(8, 0), 255);  // straight alpha: still fully red, not darkened towards black
    EXPECT_EQ(at(8, 1), 0);
    EXPECT_EQ(at(0, 3), 255);
    EXPECT_EQ(at(15, 3), 0);
    // Transparent texels next to the edge carry its colour for filtering.
    EXPECT_EQ(at(10, 0), 255);
    EXPECT_EQ(at(10, 1), 0);
}

TEST(RasterTest, CompositesInPremultipliedAlpha) {
    Raster r(1, 1);
    r.Fill([](Vec2) { return -10.0f; }, Rgba::Hex(0x0000ff, 0.5f));
    r.Fill([](Vec2) { return -10.0f; }, Rgba::Hex(0xff0000, 0.5f));
    // Red at half alpha over half-transparent blue: alpha 0.75, colour two parts red to one blue.
    const float* p = r.At(0, 0);
    EXPECT_NEAR(p[3], 0.75f, 1e-6f);
    EXPECT_NEAR(p[0] / p[3], 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(p[2] / p[3], 1.0f / 3.0f, 1e-6f);
    r.Erase([](Vec2) { return -10.0f; });
    EXPECT_EQ(r.At(0, 0)[3], 0.0f);
}

}  // namespace
}  // namespace tess
