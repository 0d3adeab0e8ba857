#include <gtest/gtest.h>

#include "EventTestKit.h"
#include "platform/ui/Camera.h"

namespace tess::test::events {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public UiFixture {};

TEST_F(CameraTest, MainIsTheFirstShownCameraOfTheCurrentEngine) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* first = Camera::Create(engine);
    Camera* second = Camera::Create(engine, "Other Camera");
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), second);  // re-enabled later, so second in line
    engine.Destroy(&second->gameObject());
    Step();
    EXPECT_EQ(Camera::Main(), first);
    {
        Engine other;
        EXPECT_EQ(Camera::Main(), nullptr);
    }
    EXPECT_EQ(Camera::Main(), first);
}

TEST_F(CameraTest, ScreenAndWorldPointsMapBothWays) {
    Camera* camera = Camera::Create(engine);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5);
    EXPECT_FLOAT_EQ(camera->Aspect(), 1080.0f / 1920.0f);
    struct Case {
        Vec3 screen;
        Vec3 world;
    };
    const Case cases[] = {
        {{540, 960, 10}, {0, 0, 0}},          // the centre, on the UI plane
        {{0, 0, 10}, {-2.8125f, -5, 0}},      // lower left corner of the reference area
        {{1080, 1920, 10}, {2.8125f, 5, 0}},  // upper right
        {{732, 1152, 4}, {1, 1, -6}},         // 192 reference pixels per unit
        {{-96, 960, 10}, {-3.3125f, 0, 0}},   // outside the area still maps
    };
    for (const Case& c : cases) {
        ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world);
        ExpectNear(camera->WorldToScreenPoint(c.world), c.screen);
    }
    // The UI plane agrees with the canvas mapping.
    Vec3 w = camera->ScreenToWorldPoint({123, 456, Camera::UiDistance});
    EXPECT_NEAR(w.x, Canvas::ReferenceToWorld({123, 456}).x, 1e-5f);
    EXPECT_NEAR(w.y, Canvas::ReferenceToWorld({123, 456}).y, 1e-5f);
}

TEST_F(CameraTest, ConversionsGoThroughTheScreenMapping) {
    Camera* camera = Camera::Create(engine);
    // A 540 x 1000 window: the reference area scaled by one half, 20 pixels of bar at the bottom.
    input.SetScreenMapping({[](Vec2 s) {
                                return Vec2{s.x * 2, (s.y - 20) * 2};
                            },
                            [](Vec2 r) {
                                return Vec2{r.x / 2, r.y / 2 + 20};
                            }});
    ExpectNear(camera->ScreenToWorldPoint({270, 500, 10}), {0, 0, 0});
    ExpectNear(camera->WorldToScreenPoint({0, 5, 0}), {270, 980, 10});
    for (Vec3 screen : {Vec3{0, 20, 10}, Vec3{13, 77, 3}, Vec3{540, 980, 10}}) {
        ExpectNear(camera->WorldToScreenPoint(camera->ScreenToWorldPoint(screen)), screen);
    }
}

}  // namespace
}  // namespace tess::test::events
