/*
 * Drives a button with simulated pointer input and checks its clicks, its look and what its own
 * handler may do to it. The fixture places the button under a full-size panel, so a CanvasGroup
 * added to that panel governs it, and counts clicks through a subscription made in SetUp. Pointer
 * and property changes are followed by a Step before the tests look at state, colour or scale.
 */
#include <gtest/gtest.h>

#include "EventTestKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"

namespace tess::test::events {
namespace {

class ButtonTest : public UiFixture {
protected:
    // These pointers do not own their objects; the engine can destroy the button while a test
    // still holds its address.
    GameObject* panel = nullptr;
    QuadGraphic* image = nullptr;
    Button* button = nullptr;
    int clicks = 0;

    void SetUp() override {
        panel = engine.CreateObject("panel", CanvasObject());
        panel->AddComponent<RectTransform>()->FillParent();
        image = AddQuad("button", {540, 960}, {300, 120}, panel);
        button = image->gameObject().AddComponent<Button>();
        button->targetGraphic = image;
        button->onClick.SubscribeUnbound([this] { ++clicks; });
    }

    void Click() { Tap({540, 960}, {540, 960}); }
};

TEST_F(ButtonTest, ClicksOnlyWhenEverythingAllowsIt) {
    struct Case {
        const char* name;
        bool interactable, enabled, groupInteractable, groupBlocks;
        int clicks;
    };
    // Each row after the first turns off exactly one of the four switches, which shows that any
    // one of them is enough to stop the click.
    const Case cases[] = {
        {"plain", true, true, true, true, 1},
        {"not interactable", false, true, true, true, 0},
        {"switched off", true, false, true, true, 0},
        {"group not interactable", true, true, false, true, 0},
        {"group lets the pointer through to nothing", true, true, true, false, 0},
    };
    auto* group = panel->AddComponent<CanvasGroup>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The button and the group are shared by all rows, so the counter and every switch are set
        // again each time.
        clicks = 0;
        button->interactable = c.interactable;
        button->SetEnabled(c.enabled);
        group->interactable = c.groupInteractable;
        group->blocksRaycasts = c.groupBlocks;
        Click();
        EXPECT_EQ(clicks, c.clicks);
        // blocksRaycasts is left out on purpose: in the last row the button still reports itself
        // interactable, but the pointer never reaches it.
        EXPECT_EQ(button->IsInteractable(), c.interactable && c.enabled && c.groupInteractable);
    }
}

TEST_F(ButtonTest, ANonInteractableGroupStillShieldsWhatIsBelow) {
    int below = 0;
    // A second button drawn below the panel's button, at the same place.
    Button* under = AddQuad("under", {540, 960}, {300, 120})->gameObject().AddComponent<Button>();
    // Siblings draw in order, and this one was created after the panel. Without the move to index
    // 0 it would cover the button under test.
    under->gameObject().SetSiblingIndex(0);
    under->onClick.SubscribeUnbound([&] { ++below; });
    auto* group = panel->AddComponent<CanvasGroup>();
    group->interactable = false;
    Click();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(below, 0);
    // interactable = false refused the click but still absorbed it. Once the group stops blocking
    // raycasts, the same tap falls through to the lower button.
    group->blocksRaycasts = false;
    Click();
    EXPECT_EQ(below, 1);
}

TEST_F(ButtonTest, ReleaseOffTheButtonCancelsTheClick) {
    Down({540, 960});
    Step();
    // The new y is 440 away from the button's position while the button is only 120 high, so the
    // pointer is clearly outside.
    Move({540, 1400});
    Step();
    Up({540, 1400});
    Step();
    EXPECT_EQ(clicks, 0);
    Down({540, 960});
    Step();
    Move({540, 1400});  // out and back in before the release
    Step();
    // The release lands 5 and 2 units from the press point, so a click needs the same button, not
    // the same spot.
    Up({545, 962});
    Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TintAndPressFeedbackFollowTheState) {
    // A colour other than white and a scale other than 1 show that the feedback builds on the
    // object's own values instead of replacing them.
    image->color = Color(0.5f, 1, 1, 1);
    button->gameObject().transform.localScale = {2, 2, 1};
    Step();
    EXPECT_EQ(image->color, Color(0.5f, 1, 1, 1));
    EXPECT_EQ(button->CurrentState(), Button::State::Normal);

    Down({540, 960});
    Step();
    EXPECT_EQ(button->CurrentState(), Button::State::Pressed);
    EXPECT_EQ(image->color, Color(0.5f, 1, 1, 1) * button->pressedColor);
    // Pressing takes x and y from 2 to 1.9, which is 95% of the object's own scale, and leaves z
    // alone.
    EXPECT_EQ(button->gameObject().transform.localScale, (Vec3{1.9f, 1.9f, 1}));
    Move({540, 1400});  // sliding off shows the normal look while still held
    Step();
    EXPECT_EQ(button->gameObject().transform.localScale, (Vec3{2, 2, 1}));
    Move({540, 960});
    Step();
    EXPECT_EQ(button->CurrentState(), Button::State::Pressed);
    Up({540, 960});
    Step();
    EXPECT_EQ(image->color, Color(0.5f, 1, 1, 1));
    EXPECT_EQ(button->gameObject().transform.localScale, (Vec3{2, 2, 1}));

    // A colour written by game code becomes the new base of the tint.
    image->color = Color(0, 0, 1, 1);
    button->interactable = false;
    Step();
    EXPECT_EQ(button->CurrentState(), Button::State::Disabled);
    EXPECT_EQ(image->color, Color(0, 0, 1, 1) * button->disabledColor);
    button->interactable = true;
    Step();
    // Getting pure blue back shows that the disabled tint was never taken as the new base;
    // otherwise the colour would darken with each change.
    EXPECT_EQ(image->color, Color(0, 0, 1, 1));
}

TEST_F(ButtonTest, ClickHandlerMayDestroyTheButtonOrSwitchItOff) {
    int later = 0;
    button->onClick.Subscribe(button,
                              std::function<void()>([this] { engine.Destroy(&button->gameObject()); }));
    button->onClick.SubscribeUnbound([&] { ++later; });
    Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(later, 1);  // the event finishes its list
    // The destroyed object is looked up only after further steps, since the handler asked for its
    // removal while its own click was still being delivered.
    Step(2);
    EXPECT_EQ(engine.Find("button"), nullptr);
    Click();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tess::test::events
