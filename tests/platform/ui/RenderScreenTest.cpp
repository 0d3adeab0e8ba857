/*
 * Checks how a window of a given size is mapped to the 1080x1920 reference area and to world
 * units. One test compares scale and letterbox with worked values, the other sends points through
 * the conversions in both directions. Screen points have y up, so window coordinates that count
 * down from the top must go through FromTopLeft first.
 */
#include <gtest/gtest.h>

#include "platform/ui/Screen.h"

namespace tess {
namespace {

TEST(RenderScreenTest, LetterboxFitsTheReferenceAreaAndCentresIt) {
    // The scale is the smaller of w / 1080 and h / 1920, and the leftover space is split evenly.
    // For 1920x1080 that is min(1.78, 0.5625) = 0.5625, a width of 607.5 and a left bar of (1920 -
    // 607.5) / 2 = 656.25.
    struct Case {
        int w, h;
        float scale;
        tess::Rect box;
    } cases[] = {
        {1080, 1920, 1, {0, 0, 1080, 1920}},
        {540, 960, 0.5f, {0, 0, 540, 960}},
        {1920, 1080, 0.5625f, {656.25f, 0, 607.5f, 1080}},  // wide: bars left and right
        {1080, 2400, 1, {0, 240, 1080, 1920}},              // tall: bars top and bottom
        {720, 1600, 2.0f / 3, {0, 160, 720, 1280}},
    };
    for (const Case& c : cases) {
        Screen s(c.w, c.h);
        EXPECT_FLOAT_EQ(s.Scale(), c.scale) << c.w << "x" << c.h;
        const tess::Rect b = s.Letterbox();
        EXPECT_FLOAT_EQ(b.x, c.box.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(b.y, c.box.y) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(b.width, c.box.width) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(b.height, c.box.height) << c.w << "x" << c.h;
    }
}

TEST(RenderScreenTest, ConvertsBetweenScreenReferenceAndWorld) {
    // One window has side bars and the other has bars above and below, so each axis gets a nonzero
    // offset once.
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1080, 2400}}) {
        Screen s(w, h);
        // Reference corners land on the letterbox corners; the centre on the window centre.
        const tess::Rect b = s.Letterbox();
        EXPECT_EQ(s.ReferenceToScreen({0, 0}), Vec2(b.x, b.y));
        const Vec2 top = s.ReferenceToScreen({1080, 1920});
        EXPECT_FLOAT_EQ(top.x, b.x + b.width);
        EXPECT_FLOAT_EQ(top.y, b.y + b.height);
        const Vec2 centre = s.ScreenToReference({w / 2.0f, h / 2.0f});
        EXPECT_NEAR(centre.x, 540, 1e-3);
        EXPECT_NEAR(centre.y, 960, 1e-3);
        const Vec2 origin = s.WorldToScreen({0, 0});
        EXPECT_NEAR(origin.x, w / 2.0f, 1e-3);
        EXPECT_NEAR(origin.y, h / 2.0f, 1e-3);
        // The camera is 10 units high: the reference top edge is 5 units up.
        EXPECT_NEAR(s.ScreenToWorld({w / 2.0f, b.y + b.height}).y, 5.0f, 1e-4);
        // The last point lies outside the reference area: the conversions must not clamp, or it
        // would not come back.
        for (Vec2 p : {Vec2{10, 20}, Vec2{1000, 1900}, Vec2{-50, 3000}}) {
            const Vec2 back = s.ScreenToReference(s.ReferenceToScreen(p));
            EXPECT_NEAR(back.x, p.x, 1e-3);
            EXPECT_NEAR(back.y, p.y, 1e-3);
        }
        EXPECT_FALSE(s.InLetterbox({b.x - 1, b.y + 1}) && s.InLetterbox({b.x + 1, b.y - 1}));
        EXPECT_TRUE(s.InLetterbox({w / 2.0f, h / 2.0f}));
        // SDL's y-down window coordinates.
        EXPECT_EQ(s.FromTopLeft(5, 0), Vec2(5, float(h)));
    }
}

}  // namespace
}  // namespace tess
