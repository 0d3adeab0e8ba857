#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DotsFixture.h"
#include "dots/CompleteSelectionAction.h"
#include "dots/DeselectedDotAction.h"
#include "dots/DotViewSelection.h"
#include "dots/SelectedDotAction.h"
#include "dots/TryDeselectDotAction.h"
#include "dots/TrySelectDotAction.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace tess::test {
namespace {

using Cells = std::vector<std::pair<int, int>>;

std::string Name(const std::shared_ptr<Dot>& dot) {
    return std::to_string(static_cast<int>(dot->position.x)) + "," +
           std::to_string(static_cast<int>(dot->position.y));
}

Cells CellsOf(const Selection& s) {
    Cells out;
    for (const auto& dot : s)
        out.emplace_back(static_cast<int>(dot->position.x), static_cast<int>(dot->position.y));
    return out;
}

// Stands in for the game's chain controller: grows the chain by neighbours (or by closing the loop),
// takes off its last dot on a deselect, and notes every try it hears and every completed chain.
struct ChainController {
    std::shared_ptr<Selection> selection = std::make_shared<Selection>();
    std::vector<std::string> tries;
    std::vector<Selection> completed;

    void OnTrySelect(const std::shared_ptr<Dot>& dot) {
        tries.push_back("+" + Name(dot));
        Selection& s = *selection;
        if (!s.empty()) {
            const bool closes = s.size() > 3 && dot == s.front();
            const bool inChain = std::find(s.begin(), s.end(), dot) != s.end();
            const Vec2 step = dot->position - s.back()->position;
            const bool neighbour = std::abs(step.x) <= 1 && std::abs(step.y) <= 1;
            if (s.IsLocked() || !neighbour || (inChain && !closes)) return;
        }
        s.UpdateLocking(dot);
        s.push_back(dot);
        SelectedDotAction::Perform(dot);
    }
    void OnTryDeselect(const std::shared_ptr<Dot>& dot) {
        tries.push_back("-" + Name(dot));
        Selection& s = *selection;
        if (s.empty() || s.back() != dot) return;
        s.pop_back();
        s.SetIsLocked(false);
        DeselectedDotAction::Perform(dot);
    }
    void OnComplete(const Selection& s) { completed.push_back(s); }
};

// The 7 x 7 dot grid as views on a canvas, with an event system and a main camera: dot (c, r) is a
// 100 px square centred at (180 + 120 c, 400 + 120 r) reference pixels, which headless are screen pixels.
class DotViewSelectionTest : public DotsFixture {
protected:
    EventSystem events{engine};
    Input& input = events.input();
    ChainController controller;

    void SetUp() override {
        DotsFixture::SetUp();
        Camera::Create(engine);
        Canvas* canvas = Canvas::Create(engine, "Canvas");
        Engine::BuildScope scope(engine);
        for (const auto& dot : Data::Dots()) {
            GameObject* go = engine.CreateObject("dot " + Name(dot), &canvas->gameObject());
            go->AddComponent<RectTransform>()->Place({0, 0}, {100, 100}, Centre(dot), {0.5f, 0.5f});
            go->AddComponent<Image>();
            go->AddComponent<DotViewSelection>()->Init(dot, controller.selection);
        }
        TrySelectDotAction::AddPerformListener(&controller, &ChainController::OnTrySelect);
        TryDeselectDotAction::AddPerformListener(&controller, &ChainController::OnTryDeselect);
        CompleteSelectionAction::AddPerformListener(&controller, &ChainController::OnComplete);
        TrySelectDotAction::Enable();
        TryDeselectDotAction::Enable();
        CompleteSelectionAction::Enable();
    }

    static Vec2 Centre(const std::shared_ptr<Dot>& dot) {
        return {180 + 120 * dot->position.x, 400 + 120 * dot->position.y};
    }
    static Vec2 Centre(int c, int r) { return Centre(At(c, r)); }

    // One pointer event per frame, by mouse or by the first finger.
    bool touch = false;
    void Pointer(InputAction action, Vec2 p) {
        if (touch)
            input.PushTouch(7, action, p);
        else
            input.PushPointer(action, p);
        Step();
    }
    void Down(Vec2 p) { Pointer(InputAction::Down, p); }
    void Move(Vec2 p) { Pointer(InputAction::Move, p); }
    void Up(Vec2 p) { Pointer(InputAction::Up, p); }
    std::vector<std::string> TakeTries() { return std::exchange(controller.tries, {}); }
};

TEST_F(DotViewSelectionTest, DraggingBackTowardThePreviousDotTakesTheLastOneOff) {
    for (bool byTouch : {false, true}) {
        SCOPED_TRACE(byTouch ? "touch" : "mouse");
        touch = byTouch;
        controller.selection->clear();
        controller.completed.clear();

        Down(Centre(2, 3));
        Move(Centre(3, 3) + Vec2{0, 20});
        EXPECT_EQ(TakeTries(), (std::vector<std::string>{"+2,3", "+3,3"}));
        EXPECT_EQ(CellsOf(*controller.selection), (Cells{{2, 3}, {3, 3}}));

        // Leaving (3,3) mostly toward -x, where (2,3) lies: taken back; re-entering (2,3) is offered again.
        Move(Centre(2, 3) + Vec2{0, 30});
        EXPECT_EQ(TakeTries(), (std::vector<std::string>{"-3,3", "+2,3"}));
        EXPECT_EQ(CellsOf(*controller.selection), (Cells{{2, 3}}));

        // Leaving (3,3) to the right, away from (2,3), keeps it.
        Move(Centre(3, 3));
        Move(Centre(4, 3) - Vec2{0, 25});
        EXPECT_EQ(TakeTries(), (std::vector<std::string>{"+3,3", "+4,3"}));
        EXPECT_EQ(CellsOf(*controller.selection), (Cells{{2, 3}, {3, 3}, {4, 3}}));

        // Releasing completes the chain; neither the release nor a lifted finger takes anything back.
        Up(Centre(4, 3));
        EXPECT_TRUE(TakeTries().empty());
        ASSERT_EQ(controller.completed.size(), 1u);
        EXPECT_EQ(CellsOf(controller.completed[0]), (Cells{{2, 3}, {3, 3}, {4, 3}}));
    }
}

TEST_F(DotViewSelectionTest, ADiagonalStepIsTakenBackDiagonally) {
    Down(Centre(2, 3));
    Move(Centre(3, 4));
    Move(Centre(4, 5));
    ASSERT_EQ(CellsOf(*controller.selection), (Cells{{2, 3}, {3, 4}, {4, 5}}));
    TakeTries();

    Move(Centre(3, 4) + Vec2{6, -4});  // leaving (4,5) at about 45 degrees down and left
    Move(Centre(2, 3));
    EXPECT_EQ(TakeTries(), (std::vector<std::string>{"-4,5", "+3,4", "-3,4", "+2,3"}));
    EXPECT_EQ(CellsOf(*controller.selection), (Cells{{2, 3}}));
}

TEST_F(DotViewSelectionTest, ClosingASquareLocksTheChain) {
    Down(Centre(2, 3));
    for (auto [c, r] : Cells{{3, 3}, {3, 4}, {2, 4}}) Move(Centre(c, r));
    EXPECT_FALSE(controller.selection->IsLocked());
    Move(Centre(2, 3));
    EXPECT_TRUE(controller.selection->IsLocked());
    EXPECT_EQ(CellsOf(*controller.selection), (Cells{{2, 3}, {3, 3}, {3, 4}, {2, 4}, {2, 3}}));

    // The closing dot is the chain's last place of (2,3): going back toward (2,4) opens the loop again.
    Move(Centre(2, 4));
    EXPECT_FALSE(controller.selection->IsLocked());
    EXPECT_EQ(CellsOf(*controller.selection), (Cells{{2, 3}, {3, 3}, {3, 4}, {2, 4}}));

    Move(Centre(2, 3));
    Up(Centre(2, 3));
    ASSERT_EQ(controller.completed.size(), 1u);
    EXPECT_TRUE(controller.completed[0].IsLocked());
}

TEST_F(DotViewSelectionTest, HoveringWithoutAPressOffersNothing) {
    *controller.selection = Chain({{2, 3}, {3, 3}});
    Move(Centre(3, 3));
    Move(Centre(2, 3));  // leaves (3,3) toward (2,3), but nothing is held
    Move(Centre(5, 5));
    EXPECT_TRUE(TakeTries().empty());
    EXPECT_TRUE(controller.completed.empty());
}

TEST_F(DotViewSelectionTest, ReleaseCompletesEvenAnEmptyChain) {
    TrySelectDotAction::Disable();  // nothing grows the chain
    Down(Centre(1, 1));
    Move(Centre(2, 1));
    Up(Centre(2, 1));
    ASSERT_EQ(controller.completed.size(), 1u);
    EXPECT_TRUE(controller.completed[0].IsEmpty());
}

TEST_F(DotViewSelectionTest, PressingStartsAChainOnlyWhenItIsEmpty) {
    auto* view = engine.FindObjectOfType<DotViewSelection>();
    ASSERT_NE(view, nullptr);
    PointerEventData data;
    *controller.selection = Chain({{4, 4}});
    view->OnPointerDown(data);
    EXPECT_TRUE(TakeTries().empty());

    controller.selection->clear();
    view->OnPointerDown(data);
    EXPECT_EQ(TakeTries(), (std::vector<std::string>{"+" + Name(view->dot)}));
}

}  // namespace
}  // namespace tess::test
