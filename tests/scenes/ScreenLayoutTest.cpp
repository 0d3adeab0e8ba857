/*
 * Builds the tutorial and the time bonus badge on a bare canvas and compares where their parts
 * land. Positions are turned into boxes in reference pixels, by RectOf for an object's rectangle
 * and by InkOf for the lines a text really fills, and the tests then ask whether boxes overlap or
 * how far apart they are. No frames are stepped, so what is measured is the layout as built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/io/PreferencesStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/TimeBonusPrefab.h"
#include "scenes/TutorialPrefab.h"
#include "screen/SwipeDetector.h"
#include "screen/TimeBoosterEffect.h"
#include "screen/TutorialPanel.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

// The vertical axis points up, so top is the larger number. The comparisons are strict: boxes that
// share just an edge do not overlap.
struct Box {
    float left, bottom, right, top;
    bool Overlaps(const Box& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
};

// Where things land on the screen, in reference pixels, as the scene builders place them.
class ScreenLayoutTest : public EngineFixture {
protected:
    void SetUp() override {
        PreferencesStore::Install(nullptr);
        // The detector's static state outlives a test, so it is cleared on both sides of each one.
        SwipeDetector::ResetInstance();
        SwipeDetector::ResetProcessState();
        root = &Canvas::Create(engine, "Canvas")->gameObject();
    }
    void TearDown() override {
        SwipeDetector::ResetProcessState();
        SwipeDetector::ResetInstance();
        PreferencesStore::Install(nullptr);
    }
    static Box RectOf(const GameObject& go) {
        const auto c = go.GetComponent<RectTransform>()->GetWorldCorners();
        const Vec2 a = Canvas::WorldToReference(c[0].XY()), b = Canvas::WorldToReference(c[2].XY());
        // Min and max put the corners in order even if a mirrored object has them swapped, which
        // Overlaps depends on.
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    // A text's ink: its lines as laid out, across the widest, from the first line's top down.
    static Box InkOf(Text* text) {
        const Box r = RectOf(text->gameObject());
        const TextLayout& layout = text->Layout();
        const float w = layout.preferredWidth, h = layout.preferredHeight;
        const float factor = Text::HorizontalFactor(text->alignment);
        // The factor shares out the width left over beside the text. In a 400 wide rectangle, 100
        // wide text with a factor of 0.5 starts 150 in from the left.
        const float left = r.left + (r.right - r.left - w) * factor;
        const float rectBottom = text->gameObject().GetComponent<RectTransform>()->GetRect().y;
        // topY and rectBottom are both in the text's own coordinates, so their difference is the
        // height above the rectangle's lower edge: a topY of 30 over a bottom of -50 gives 80.
        // With no lines the rectangle's top is used. The sum assumes one local unit is one
        // reference pixel, so a scaled text would be measured wrongly.
        const float top = layout.lines.empty() ? r.top : r.bottom + (layout.lines.front().topY - rectBottom);
        return {left, top - h, left + w, top};
    }

    GameObject* root = nullptr;
};

TEST_F(ScreenLayoutTest, TutorialTitlesClearTheCloseButtonAndTheFingerClearsTheCaption) {
    TutorialPanel* panel = TutorialPrefab::Build(root)->GetComponent<TutorialPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->slides.size(), 4u);
    const Box close = RectOf(panel->closeButton->gameObject());
    GameObject* hint = panel->closeButton->gameObject().Parent()->FindChild("Hint");
    ASSERT_NE(hint, nullptr);
    // The hint sits beside the close button, outside the slides, so one measurement serves all of
    // them.
    const Box hintInk = InkOf(hint->GetComponent<Text>());
    for (size_t i = 0; i < panel->slides.size(); ++i) {
        SCOPED_TRACE("slide " + std::to_string(i + 1));
        GameObject* title = panel->slides[i]->FindChild("Title");
        GameObject* caption = panel->slides[i]->FindChild("Caption");
        ASSERT_TRUE(title && caption);
        // Ink is compared, not the rectangle: a wide title box may reach under the button as long
        // as no letters do.
        EXPECT_FALSE(InkOf(title->GetComponent<Text>()).Overlaps(close));
        // However many lines it wraps to, the caption ends above the page hint.
        EXPECT_GT(InkOf(caption->GetComponent<Text>()).bottom, hintInk.top);
    }
    // Slide 1: the finger that carries the piece, resting in the tray, and the caption under it.
    GameObject* slide = panel->slides[0];
    GameObject* piece = slide->FindChild("Piece");
    GameObject* caption = slide->FindChild("Caption");
    ASSERT_TRUE(piece && caption);
    // The halo is a child of the piece, so its box moves with the piece; here it is taken at the
    // position it was built in.
    GameObject* halo = piece->FindChild("FingerHalo");
    ASSERT_NE(halo, nullptr);
    const Box ink = InkOf(caption->GetComponent<Text>());
    const Box finger = RectOf(*halo);
    EXPECT_FALSE(finger.Overlaps(ink));
    EXPECT_GT(finger.bottom - ink.top, 20.0f) << "a clear gap between the finger and the text";
}

TEST_F(ScreenLayoutTest, TheTimeBadgeAnnouncesFromAboveTheBoard) {
    GameObject* clock = engine.CreateObject("Clock", root);
    // A clock of the test's own, because the badge is built with the transform of one.
    clock->AddComponent<RectTransform>()->Place({1, 1}, {270, 100}, {-40, -70}, {1, 1});
    TimeBoosterEffect* effect = TimeBonusPrefab::Build(root, &clock->transform);
    ASSERT_TRUE(effect && effect->content);
    GameObject* badge = &effect->content->gameObject();
    const Box b = RectOf(*badge);
    // In the order left, bottom, right, top: a band 1000 wide and 960 high. The badge must keep
    // out of it, while the check on 1720 limits how high its upper edge may go.
    const Box board{40, 620, 1040, 1580};  // the board's band
    EXPECT_FALSE(b.Overlaps(board)) << "badge " << b.bottom << ".." << b.top;
    EXPECT_LT(b.top, 1720.0f) << "and below the top bar";
}

}  // namespace
}  // namespace tess::test
