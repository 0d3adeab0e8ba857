#include <gtest/gtest.h>

#include "BoardKit.h"
#include "board/ItemView.h"
#include "board/SpotView.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

// One cell built like the board's (cell image, tile image with its mark, highlight), and a tile to place.
class SpotViewTest : public EngineFixture {
protected:
    SpotView* spot = nullptr;
    ItemView* tile = nullptr;

    void SetUp() override { Build(false); }

    void Build(bool disabled) {
        Engine::BuildScope scope(engine);
        Canvas* canvas = Canvas::Create(engine, "Canvas");
        GameObject* cell =
            boardkit::RectObject(engine, "cell", &canvas->gameObject(), {0.5f, 0.5f}, {112, 98}, {0, 0});
        boardkit::AddImage(cell, Color::White());
        spot = cell->AddComponent<SpotView>();
        spot->isDisabled = disabled;
        GameObject* item = boardkit::RectObject(engine, "item", cell, {0.5f, 0.5f}, {112, 98}, {0, 0});
        spot->item = boardkit::AddImage(item, Color::Clear());
        spot->mark = boardkit::AddImage(
            boardkit::RectObject(engine, "mark", item, {0.5f, 0.5f}, {40, 40}, {0, 0}), Color::Clear());
        spot->highlight = boardkit::AddImage(
            boardkit::RectObject(engine, "hl", cell, {0.5f, 0.5f}, {112, 98}, {0, 0}), Color::White());

        GameObject* tileObject =
            boardkit::RectObject(engine, "tile", &canvas->gameObject(), {0.5f, 0.5f}, {112, 98}, {0, 0});
        boardkit::AddImage(tileObject, Color::White());
        tile = tileObject->AddComponent<ItemView>();
        static const Color palette[] = {Color::Hex(0x56B4E9), Color::Hex(0xD55E00)};
        tile->colors = palette;
        tile->colorIndex = 1;
        tile->mark = boardkit::AddImage(
            boardkit::RectObject(engine, "tileMark", tileObject, {0.5f, 0.5f}, {40, 40}, {0, 0}),
            Color::White());
    }

    float ItemScale() const { return spot->item->transform().localScale.x; }
    float ItemAngle() const { return Quat::Angle(Quat::Identity(), spot->item->transform().localRotation); }
    float HighlightAlpha() const { return spot->highlight->DisplayAlpha(); }
};

TEST_F(SpotViewTest, DisabledCellIsHiddenAndIgnoresHighlights) {
    engine.Destroy(&spot->gameObject());
    Step();
    Build(true);
    EXPECT_FALSE(spot->gameObject().ActiveSelf());
    spot->ShowHighlight(tile);
    EXPECT_FALSE(spot->IsHighlighted());
}

TEST_F(SpotViewTest, HighlightStartsAtSevenTenthsAndSettlesAtHalfThenHidesOverSixTenths) {
    EXPECT_FLOAT_EQ(HighlightAlpha(), 0.0f);
    spot->ShowHighlight(tile);
    EXPECT_EQ(spot->highlight->color, tile->color);
    EXPECT_FLOAT_EQ(HighlightAlpha(), 0.7f);
    Step(9);
    EXPECT_NEAR(HighlightAlpha(), 0.6f, 1e-4f);
    Step(9);
    EXPECT_FLOAT_EQ(HighlightAlpha(), 0.5f);

    // A second show without a hide changes nothing, not even the colour.
    tile->color = Color::Hex(0x56B4E9);
    spot->ShowHighlight(tile);
    EXPECT_NE(spot->highlight->color, tile->color);

    spot->HideHighlight();
    Step(18);
    EXPECT_NEAR(HighlightAlpha(), 0.25f, 1e-4f);
    Step(18);
    EXPECT_NEAR(HighlightAlpha(), 0.0f, 1e-6f);

    // The next highlight starts at 0.7 again.
    spot->ShowHighlight(tile);
    EXPECT_FLOAT_EQ(HighlightAlpha(), 0.7f);
}

TEST_F(SpotViewTest, HideWithoutHighlightStopsNothing) {
    spot->PlayTestAnimation();
    const size_t running = spot->RunningRoutineCount();
    ASSERT_GT(running, 0u);
    spot->HideHighlight();
    EXPECT_EQ(spot->RunningRoutineCount(), running);
}

TEST_F(SpotViewTest, AddItemTakesTheTileColourAndMarkWithoutAnimating) {
    spot->AddItem(tile);
    EXPECT_TRUE(spot->isBusy);
    EXPECT_EQ(spot->item->color, tile->color);
    EXPECT_EQ(spot->mark->color, tile->mark->color);
    EXPECT_EQ(spot->RunningRoutineCount(), 0u);
}

TEST_F(SpotViewTest, AddAnimationDipsToThreeQuartersAndBackWithAHiddenTurn) {
    spot->AnimateAddItem();
    Step(11);
    EXPECT_FLOAT_EQ(ItemScale(), 0.75f);
    EXPECT_GT(ItemAngle(), 1.0f);
    Step(12);
    EXPECT_FLOAT_EQ(ItemScale(), 1.0f);
    Step();
    EXPECT_NEAR(ItemAngle(), 0.0f, 1e-3f);
    EXPECT_EQ(spot->RunningRoutineCount(), 0u);
}

TEST_F(SpotViewTest, CollectedTwiceInOneFrameEndsLikeOnce) {
    spot->AddItem(tile);
    spot->Collect();
    spot->Collect();
    EXPECT_FALSE(spot->isBusy);
    EXPECT_TRUE(spot->IsCollecting());
    // 0.05 s, then 0.1 s up to full size, then 0.3 s down to 0.2 while turning.
    Step(3 + 6 + 17);
    EXPECT_TRUE(spot->IsCollecting());
    Step();
    EXPECT_FALSE(spot->IsCollecting());
    EXPECT_FALSE(spot->isBusy);
    EXPECT_FLOAT_EQ(ItemScale(), 0.2f);
    EXPECT_EQ(spot->item->color, Color::Clear());
    EXPECT_EQ(spot->mark->color, Color::Clear());
    EXPECT_NEAR(ItemAngle(), 0.0f, 1e-3f);
}

TEST_F(SpotViewTest, CollectionCannotBeInterrupted) {
    spot->AddItem(tile);
    spot->item->transform().localScale = Vec3::One() * 0.5f;
    spot->Collect();
    Step(5);
    const float scale = ItemScale();
    spot->AnimateAddItem();
    spot->PlayTestAnimation();
    spot->ShowHighlight(tile);
    spot->OnGameOverAnimation(0.2f);
    EXPECT_FALSE(spot->canBeCollected);
    EXPECT_FALSE(spot->IsHighlighted());
    EXPECT_EQ(spot->transform().localRotation, Quat::Identity());
    Step();
    EXPECT_LT(ItemScale(), 1.0f);
    EXPECT_GT(ItemScale(), scale);  // still on its way up to full size, not restarted
    Step(30);
    EXPECT_FLOAT_EQ(ItemScale(), 0.2f);

    // The next add animation grows the tile from 0.2 to 0.75 and on to full size.
    spot->AddItem(tile);
    spot->AnimateAddItem();
    EXPECT_GT(ItemScale(), 0.2f);
    Step(11);
    EXPECT_FLOAT_EQ(ItemScale(), 0.75f);
    Step(12);
    EXPECT_FLOAT_EQ(ItemScale(), 1.0f);
}

TEST_F(SpotViewTest, TileDroppedDuringCollectionIsShownWhenTheCollectionEnds) {
    spot->AddItem(tile);
    spot->Collect();
    Step(10);
    tile->color = Color::Hex(0x56B4E9);
    tile->mark->color = ItemView::MarkColor(tile->color);
    spot->AddItem(tile);
    spot->AnimateAddItem();  // refused while collecting
    Step(30);
    EXPECT_TRUE(spot->isBusy);
    EXPECT_EQ(spot->item->color, tile->color);
    EXPECT_EQ(spot->mark->color, tile->mark->color);
    Step(30);
    EXPECT_FLOAT_EQ(ItemScale(), 1.0f);
}

TEST_F(SpotViewTest, WobbleIgnoresRepeatsAndEndsAfterTheCycleInProgress) {
    spot->PlayTestAnimation();
    EXPECT_TRUE(spot->canBeCollected);
    Step(6);
    const Quat turned = spot->item->transform().localRotation;
    ASSERT_GT(ItemAngle(), 1.0f);
    spot->PlayTestAnimation();  // already wobbling: no restart, the turn goes on
    EXPECT_EQ(spot->item->transform().localRotation, turned);

    Step(24);  // into the second cycle
    EXPECT_LT(ItemScale(), 1.0f);
    spot->canBeCollected = false;
    Step(17);
    EXPECT_FLOAT_EQ(ItemScale(), 1.0f);  // second cycle finished at frame 48
    Step(2);
    EXPECT_EQ(spot->RunningRoutineCount(), 0u);
    EXPECT_FLOAT_EQ(ItemScale(), 1.0f);
}

TEST_F(SpotViewTest, GameOverTurnEndsLookingTheSame) {
    spot->OnGameOverAnimation(0.2f);
    Step(6);
    EXPECT_GT(Quat::Angle(Quat::Identity(), spot->transform().localRotation), 30.0f);
    Step(6);
    // 300 degrees is a 60 degree turn the short way, which leaves a hexagon looking unturned.
    EXPECT_NEAR(Quat::Angle(Quat::Identity(), spot->transform().localRotation), 60.0f, 0.1f);
}

TEST_F(SpotViewTest, DropInRaisesThePivotThenSlidesBackWhileFadingIn) {
    auto* rect = spot->gameObject().GetComponent<RectTransform>();
    auto* image = spot->gameObject().GetComponent<Image>();
    spot->StartCoroutine(spot->PlayTestAnimation3(0.3f));
    EXPECT_FLOAT_EQ(rect->pivot.y, 1.0f);  // shown half its height lower
    EXPECT_FLOAT_EQ(image->DisplayAlpha(), 0.0f);
    Step(60);
    EXPECT_FLOAT_EQ(rect->pivot.y, 1.0f);
    // Then a random wait of up to a second, and 18 frames of slide.
    int frames = 0;
    while (rect->pivot.y == 1.0f && frames < 120) {
        Step();
        ++frames;
    }
    ASSERT_NE(rect->pivot.y, 1.0f) << "the slide never began";
    ASSERT_LE(frames, 61);  // at most a second of waiting, then the first slide frame
    Step(17);
    EXPECT_FLOAT_EQ(rect->pivot.y, 0.5f);
    Step();  // the fade started in the routine stage of the first slide frame: one frame behind
    EXPECT_NEAR(image->DisplayAlpha(), 1.0f, 1e-5f);
}

TEST_F(SpotViewTest, StaggeredPopInWaitsBySharedCountModuloEight) {
    std::vector<SpotView*> cells{spot};
    for (int i = 1; i < 9; ++i) {
        Build(false);
        cells.push_back(spot);
    }
    SpotView::count = 0;
    for (SpotView* cell : cells) cell->StartCoroutine(cell->PlayTestAnimation4(0.3f));
    EXPECT_EQ(SpotView::count, 9);
    // Cell i (mod 8) waits i * 0.3 s = 18 i frames, then jumps to 50 and shrinks to 1.
    for (int frame = 1; frame <= 8 * 18; ++frame) {
        Step();
        for (int i = 0; i < 9; ++i) {
            const int start = std::max(1, (i % 8) * 18);  // a wait of 0 still lasts until the next frame
            const float scale = cells[static_cast<size_t>(i)]->transform().localScale.x;
            if (frame < start) {
                EXPECT_EQ(scale, 0.0f) << "cell " << i << " frame " << frame;
            } else if (frame < start + 17) {
                EXPECT_GT(scale, 1.0f) << "cell " << i << " frame " << frame;
            }
        }
    }
    EXPECT_FLOAT_EQ(cells[0]->transform().localScale.x, 1.0f);
}

}  // namespace
}  // namespace tess::test
