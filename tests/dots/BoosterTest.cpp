/*
 * Checks how completed chains charge a booster and how its button shows the charge. In the loader
 * tests a chain performed on CompleteSelectionAction reaches the loader, which adds to the shared
 * Booster and sets off onReady when it fills. The channel must be enabled first, or the chain is
 * dropped. The button tests use no loader: they set the Booster's load or data by hand and pass it
 * to UpdateView, so the display is tested apart from the charging.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <vector>

#include "DotsFixture.h"
#include "dots/BoosterButton.h"
#include "dots/BoosterLoader.h"
#include "dots/CompleteSelectionAction.h"
#include "dots/LaserBoosterButton.h"
#include "dots/LaserBoosterLoader.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "screen/ScalePingPong.h"

namespace tess::test {
namespace {

class BoosterTest : public DotsFixture {
protected:
    int readyCalls = 0;

    // A chain of n dots adds perSelection + n * perItem, and a load of 1 or more counts as ready.
    // With 0.1 and 0.05, six dots add 0.1 + 6 * 0.05 = 0.4. The callback captures the fixture, so
    // the booster must not become ready after the test has ended.
    std::shared_ptr<Booster> MakeBooster(float perSelection, float perItem) {
        auto booster = std::make_shared<Booster>();
        booster->stats = {perSelection, perItem};
        booster->onReady = [this] { ++readyCalls; };
        return booster;
    }
    template <class L = BoosterLoader>
    L* MakeLoader(std::shared_ptr<Booster> booster) {
        auto* loader = Spawn<L>("loader");
        loader->SetBooster(std::move(booster));
        return loader;
    }
    // A chain of n dots of one type along row 0 (the dots' types are set to it).
    static Selection ChainOf(int n, int type) {
        Selection s;
        for (int c = 0; c < n; ++c) {
            // Seven dots fill a row and longer chains go on in the next: the eighth dot is at (0,
            // 1).
            s.push_back(At(c % 7, c / 7));
            s.back()->type = type;
        }
        return s;
    }
};

TEST_F(BoosterTest, ChargesFromCompletedChainsUntilReady) {
    auto booster = MakeBooster(0.1f, 0.05f);
    MakeLoader(booster);
    CompleteSelectionAction::Enable();

    CompleteSelectionAction::Perform(ChainOf(1, 0));  // a single dot charges nothing
    EXPECT_FLOAT_EQ(booster->load, 0);

    CompleteSelectionAction::Perform(ChainOf(6, 0));
    EXPECT_FLOAT_EQ(booster->Progress(), 0.4f);
    CompleteSelectionAction::Perform(ChainOf(6, 0));
    EXPECT_FLOAT_EQ(booster->Progress(), 0.8f);
    EXPECT_FALSE(booster->IsReady());
    EXPECT_EQ(readyCalls, 0);

    // At 0.8 the booster is not ready yet, so it takes the full 0.4 and ends above 1.
    CompleteSelectionAction::Perform(ChainOf(6, 0));
    EXPECT_FLOAT_EQ(booster->Progress(), 1.2f);  // not capped
    EXPECT_TRUE(booster->IsReady());
    EXPECT_EQ(readyCalls, 1);

    CompleteSelectionAction::Perform(ChainOf(6, 0));  // a ready booster takes no more
    EXPECT_FLOAT_EQ(booster->Progress(), 1.2f);
    EXPECT_EQ(readyCalls, 1);

    booster->Reset();
    EXPECT_FLOAT_EQ(booster->Progress(), 0);
    // Charging works again after a reset: two dots add 0.1 + 2 * 0.05 = 0.2.
    CompleteSelectionAction::Perform(ChainOf(2, 0));
    EXPECT_FLOAT_EQ(booster->Progress(), 0.2f);
}

TEST_F(BoosterTest, ChargesOnlyWhileTheLoaderAndTheChannelAreOn) {
    auto booster = MakeBooster(0.5f, 0);
    auto* loader = MakeLoader(booster);

    CompleteSelectionAction::Perform(ChainOf(3, 0));  // channel still off
    EXPECT_FLOAT_EQ(booster->load, 0);

    CompleteSelectionAction::Enable();
    loader->SetEnabled(false);
    CompleteSelectionAction::Perform(ChainOf(3, 0));
    EXPECT_FLOAT_EQ(booster->load, 0);

    loader->SetEnabled(true);
    CompleteSelectionAction::Perform(ChainOf(3, 0));
    // Just this chain counts. The two missed earlier are not made up for, or the load would be 1.0
    // or more.
    EXPECT_FLOAT_EQ(booster->load, 0.5f);

    // A destroyed loader leaves the channel.
    engine.Destroy(&loader->gameObject());
    Step();
    CompleteSelectionAction::Perform(ChainOf(3, 0));
    // The booster outlives its loader because the test holds a shared pointer to it, so the load
    // can still be read.
    EXPECT_FLOAT_EQ(booster->load, 0.5f);
    EXPECT_EQ(CompleteSelectionAction::PerformListenerCount(), 0u);
}

TEST_F(BoosterTest, LaserStartsAgainWhenTheColourChanges) {
    auto booster = MakeBooster(0.1f, 0.1f);
    booster->type = HelperType::Laser;
    MakeLoader<LaserBoosterLoader>(booster);
    CompleteSelectionAction::Enable();
    EXPECT_FALSE(booster->data.has_value());

    CompleteSelectionAction::Perform(ChainOf(1, 2));  // too short: no colour taken either
    EXPECT_FALSE(booster->data.has_value());

    CompleteSelectionAction::Perform(ChainOf(3, 2));
    CompleteSelectionAction::Perform(ChainOf(2, 2));
    // Same colour, so the charges add up: 0.1 + 3 * 0.1 for three dots and 0.1 + 2 * 0.1 for two.
    EXPECT_FLOAT_EQ(booster->load, 0.4f + 0.3f);
    EXPECT_EQ(std::any_cast<int>(booster->data), 2);

    CompleteSelectionAction::Perform(ChainOf(4, 3));  // only this chain's charge is left
    // The old 0.7 is discarded before 0.1 + 4 * 0.1 is added. Without the restart the load would
    // be 1.2 and the booster ready.
    EXPECT_FLOAT_EQ(booster->load, 0.5f);
    EXPECT_EQ(std::any_cast<int>(booster->data), 3);

    CompleteSelectionAction::Perform(ChainOf(5, 3));
    // The colour is unchanged, so 0.1 + 5 * 0.1 is added to the 0.5 already there.
    EXPECT_FLOAT_EQ(booster->load, 1.1f);
    EXPECT_EQ(readyCalls, 1);
    // Ready: another colour neither resets the charge nor takes over.
    CompleteSelectionAction::Perform(ChainOf(5, 1));
    EXPECT_FLOAT_EQ(booster->load, 1.1f);
    EXPECT_EQ(std::any_cast<int>(booster->data), 3);
}

// A booster button on a canvas: a filled loading image, a frame, an outline with a pulse, and the UI
// button on the same object.
class BoosterButtonTest : public BoosterTest {
protected:
    EventSystem events{engine};

    template <class B = BoosterButton>
    B* MakeButton() {
        Canvas* canvas = Canvas::Create(engine, "Canvas");
        Engine::BuildScope scope(engine);
        GameObject* go = engine.CreateObject("booster", &canvas->gameObject());
        // A 200 pixel square centred at (540, 300), the point the press test aims at.
        go->AddComponent<RectTransform>()->Place({0, 0}, {200, 200}, {540, 300}, {0.5f, 0.5f});
        go->AddComponent<Image>();
        go->AddComponent<Button>();
        auto* button = go->AddComponent<B>();
        button->frame = Child(go, "frame");
        button->loading = Child(go, "loading");
        button->loading->type = Image::Type::Filled;
        // An empty image and a pulse that is switched off give the view test a known starting
        // point.
        button->loading->fillAmount = 0;
        button->outline = Child(go, "outline");
        // The type of button depends on B, so the template keyword is needed for the compiler to
        // read the angle brackets as template arguments.
        button->highlight = button->outline->gameObject().template AddComponent<ScalePingPong>();
        button->highlight->SetEnabled(false);
        return button;
    }
    Image* Child(GameObject* parent, const char* name) {
        GameObject* go = engine.CreateObject(name, parent);
        go->AddComponent<RectTransform>()->FillParent();
        auto* image = go->AddComponent<Image>();
        // The children cover the whole button, so they are kept out of raycasts and the press
        // lands on the button's own image.
        image->raycastTarget = false;
        return image;
    }
};

TEST_F(BoosterButtonTest, APressReportsATry) {
    auto* button = MakeButton();
    int tries = 0;
    button->onTryUse = [&tries] { ++tries; };
    events.input().PushPointer(InputAction::Down, {540, 300});
    // Press and release go into separate frames, and the pair must count as one try.
    Step();
    events.input().PushPointer(InputAction::Up, {540, 300});
    Step();
    EXPECT_EQ(tries, 1);
}

TEST_F(BoosterButtonTest, ViewFillsAtOneChargePerSecondAndShowsWhenReady) {
    auto* button = MakeButton();
    Booster booster;
    booster.load = 0.5f;
    // UpdateView runs once after each step, so the fill moves by one frame's time per call, 1/60.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Step();
            button->UpdateView(booster);
        }
    };
    frames(1);
    EXPECT_FLOAT_EQ(button->loading->fillAmount, 1.0f / 60);
    frames(29);
    EXPECT_FLOAT_EQ(button->loading->fillAmount, 0.5f);
    frames(5);  // arrived: stays
    EXPECT_FLOAT_EQ(button->loading->fillAmount, 0.5f);
    EXPECT_TRUE(button->frame->Enabled());
    EXPECT_FALSE(button->outline->Enabled());
    EXPECT_FALSE(button->highlight->Enabled());

    booster.load = 1.6f;  // past full: the image stops at 1
    // Going from 0.5 to 1 takes 30 frames. The ten extra ones show that the fill stays at 1
    // although the load is 1.6.
    frames(40);
    EXPECT_FLOAT_EQ(button->loading->fillAmount, 1.0f);
    EXPECT_FALSE(button->frame->Enabled());
    EXPECT_TRUE(button->outline->Enabled());
    EXPECT_TRUE(button->highlight->Enabled());

    booster.Reset();  // empties as fast as it fills
    frames(30);
    // Thirty frames down from exactly 1 give 0.5. Had the fill run on unseen past 1 during the
    // extra frames, it would still be higher here.
    EXPECT_NEAR(button->loading->fillAmount, 0.5f, 1e-5f);
    // The frame is back while the image is still half full, so the switch follows the booster's
    // charge and not the fill shown.
    EXPECT_TRUE(button->frame->Enabled());
    EXPECT_FALSE(button->highlight->Enabled());
    EXPECT_EQ(button->outline->transform().localScale, (Vec3{1, 1, 1}));  // the pulse let go
}

TEST_F(BoosterButtonTest, LaserButtonShowsTheChargingColour) {
    auto* button = MakeButton<LaserBoosterButton>();
    // Five sprites, for colours 0 to 4, so 3 and 1 have one and 9 has none.
    for (int i = 0; i < 5; ++i) button->loadingSprites.push_back(Sprite::Create(nullptr));
    const auto initial = button->loading->sprite;
    Booster booster;
    Step();
    button->UpdateView(booster);  // no colour yet
    EXPECT_EQ(button->color, -1);
    EXPECT_EQ(button->loading->sprite, initial);

    // Stored as an int, the same type the laser loader test reads back from data.
    booster.data = 3;
    button->UpdateView(booster);
    EXPECT_EQ(button->color, 3);
    EXPECT_EQ(button->loading->sprite, button->loadingSprites[3]);

    booster.data = 1;
    button->UpdateView(booster);
    EXPECT_EQ(button->loading->sprite, button->loadingSprites[1]);

    // A type without a sprite is taken as the colour but leaves the image as it is.
    booster.data = 9;
    button->UpdateView(booster);
    EXPECT_EQ(button->color, 9);
    EXPECT_EQ(button->loading->sprite, button->loadingSprites[1]);
}

}  // namespace
}  // namespace tess::test
