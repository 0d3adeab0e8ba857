#include <gtest/gtest.h>

#include "VisualFixture.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "visual/IconBeside.h"

namespace tess::test {
namespace {

class IconBesideTest : public VisualFixture {};

// The top bar's best score: a centred number with a trophy that must stay next to it as it grows.
TEST_F(IconBesideTest, TheIconStaysAGapLeftOfTheTextsInkWhateverItsLength) {
    GameObject* label = engine.CreateObject("best", &canvas->gameObject());
    label->AddComponent<RectTransform>()->Place({0.5f, 1}, {560, 56}, {0, -176}, {0.5f, 1});
    Text* text = label->AddComponent<Text>();
    text->fontSize = 40;
    text->alignment = TextAnchor::MiddleCenter;
    GameObject* icon = engine.CreateObject("trophy", &canvas->gameObject());
    auto* iconRect = icon->AddComponent<RectTransform>();
    iconRect->Place({0.5f, 1}, {40, 40}, {-150, -204}, {0.5f, 0.5f});
    auto* beside = icon->AddComponent<IconBeside>();
    beside->text = text;
    beside->gap = 12;
    for (const char* best : {"0", "980", "12,480", "1,234,567"}) {
        SCOPED_TRACE(best);
        text->text = best;
        Step();
        const float inkLeft = -text->PreferredWidth() / 2;  // centred on the anchor's x
        const float iconRight = iconRect->AnchoredPosition().x + 20;
        EXPECT_NEAR(inkLeft - iconRight, 12.0f, 0.01f);
        EXPECT_FLOAT_EQ(iconRect->AnchoredPosition().y, -204.0f);  // only across
    }
}

}  // namespace
}  // namespace tess::test
