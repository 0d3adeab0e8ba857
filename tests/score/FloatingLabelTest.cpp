#include <gtest/gtest.h>

#include "ScoreFixture.h"
#include "platform/core/Log.h"
#include "scenes/LabelTemplates.h"
#include "score/MultiplierLabel.h"
#include "score/ScoreLabel.h"
#include "score/ScoreView.h"
#include "score/TextShadow.h"

namespace tess::test {
namespace {

class FloatingLabelTest : public ScoreFixture {
protected:
    GameObject* board = nullptr;

    void SetUp() override {
        ScoreFixture::SetUp();
        board = engine.CreateObject("Board", &canvas->gameObject());
        board->AddComponent<RectTransform>()->FillParent();
    }

    // As the board spawns them: a copy of the template at a world position, then Init before its first frame.
    template <class L>
    L* Spawn(GameObject* (*prefab)(Engine&, GameObject*), Vec3 world, int value) {
        GameObject* go = engine.Instantiate(prefab, board);
        go->transform.SetPosition(world);
        auto* label = go->GetComponent<L>();
        label->Init(value);
        return label;
    }
};

TEST_F(FloatingLabelTest, TextsCarryTheSignAndSeparators) {
    struct Case {
        int value;
        const char* score;
        const char* multiplier;
    };
    const Case cases[] = {{1250, "+1,250", "x1,250"}, {3, "+3", "x3"}, {0, "+0", "x0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Spawn<ScoreLabel>(&LabelTemplates::Score, {}, c.value)->text->text, c.score);
        EXPECT_EQ(Spawn<MultiplierLabel>(&LabelTemplates::Multiplier, {}, c.value)->text->text, c.multiplier);
    }
}

TEST_F(FloatingLabelTest, TemplatesAreBoldOutlinedAndNeverCatchThePointer) {
    for (auto prefab : {&LabelTemplates::Score, &LabelTemplates::Multiplier}) {
        GameObject* go = engine.Instantiate(prefab, board);
        Text* text = go->GetComponent<Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->fontStyle, FontStyle::Bold);
        EXPECT_FALSE(text->raycastTarget);
        EXPECT_NE(go->GetComponent<TextShadow>(), nullptr);
    }
    const Color score = engine.Instantiate(&LabelTemplates::Score, board)->GetComponent<Text>()->color;
    const Color multiplier =
        engine.Instantiate(&LabelTemplates::Multiplier, board)->GetComponent<Text>()->color;
    EXPECT_FALSE(score == multiplier);
}

TEST_F(FloatingLabelTest, ScoreLabelPopsFliesToTheScoreAndHandsOverItsPoints) {
    Data::AddScore(1000);
    ScoreView* view = MakeView<ScoreView>("Score", {540, 1800}, false);
    view->localScore = 1000;
    const Vec3 target = view->transform().Position();
    Data::AddScore(130);
    ScoreLabel* label = Spawn<ScoreLabel>(&LabelTemplates::Score, {1, -2, 0}, 130);
    Handle<GameObject> object(&label->gameObject());

    Step();  // first frame: alpha and scale from 0
    EXPECT_NEAR(label->transform().localScale.x, 1.0f / 12, 1e-5);
    Step(11);
    EXPECT_FLOAT_EQ(label->transform().localScale.x, 1.0f);
    Step();
    EXPECT_FLOAT_EQ(label->text->DisplayAlpha(), 1.0f);
    Step(29);  // the pause
    EXPECT_NEAR(label->transform().Position().y, -2.0f, 1e-4);
    Step(12);
    EXPECT_NEAR(Vec3::Distance(label->transform().Position(), target), 0.0f, 1e-4);
    Step(12);
    EXPECT_EQ(view->localScore, 1000);
    Step();  // 0.2 s after arriving: the count-up begins
    EXPECT_EQ(view->textMesh->text, "1,000");
    Step(6);
    EXPECT_GT(view->localScore, 1000);
    // The view sits in the top bar: the label faded out on its way in, and does not cover the digits.
    EXPECT_FLOAT_EQ(label->text->DisplayAlpha(), 0.0f);
    Step(5);
    EXPECT_TRUE(object.IsAlive());
    Step();  // about 1.3 s after the spawn
    EXPECT_FALSE(object.IsAlive());
    EXPECT_EQ(view->localScore, 1130);
    EXPECT_EQ(view->textMesh->text, "1,130");
}

TEST_F(FloatingLabelTest, TwoQuickPlacementsRaiseTheDisplayByBothAmounts) {
    ScoreView* view = MakeView<ScoreView>("Score", {540, 1800}, false);
    Spawn<ScoreLabel>(&LabelTemplates::Score, {}, 30);
    Step(4);
    Spawn<ScoreLabel>(&LabelTemplates::Score, {0.5f, 0, 0}, 840);
    Step(120);
    EXPECT_EQ(view->localScore, 870);
    EXPECT_EQ(view->textMesh->text, "870");
}

TEST_F(FloatingLabelTest, MultiplierRisesAboutAUnitFadesAndNeverScores) {
    ScoreView* view = MakeView<ScoreView>("Score", {540, 1800}, false);
    MultiplierLabel* label = Spawn<MultiplierLabel>(&LabelTemplates::Multiplier, {0, 1, 0}, 4);
    Handle<GameObject> object(&label->gameObject());
    Step(19);  // 0.3 s pop
    EXPECT_FLOAT_EQ(label->transform().localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(label->text->DisplayAlpha(), 1.0f);
    Step(47);
    ASSERT_TRUE(object.IsAlive());
    const float risen = label->transform().Position().y - 1.0f;
    EXPECT_GT(risen, 1.2f);
    EXPECT_LT(risen, 1.4f);
    EXPECT_NEAR(label->text->DisplayAlpha(), 0.0f, 0.05f);
    Step();  // about 1.1 s after the spawn
    EXPECT_FALSE(object.IsAlive());
    Step(60);
    EXPECT_EQ(view->localScore, 0);
}

TEST_F(FloatingLabelTest, ScoreLabelWithoutAScoreViewStillGoesAway) {
    LogCapture log;
    ScoreLabel* label = Spawn<ScoreLabel>(&LabelTemplates::Score, {}, 30);
    Handle<GameObject> object(&label->gameObject());
    Step(120);
    EXPECT_FALSE(object.IsAlive());
    EXPECT_TRUE(log.Contains("no score view"));
}

TEST_F(FloatingLabelTest, ShadowDrawsCopiesBeneathTheGlyphs) {
    TextShadow shadow;
    shadow.outlineSteps = 4;
    shadow.outlineWidth = 2;
    shadow.shadowOffset = {0, -5};
    std::vector<UIVertex> quads(4, UIVertex{{10, 20, 0}, Color{1, 1, 1, 0.5f}, {}});
    shadow.ModifyMesh(quads);
    ASSERT_EQ(quads.size(), 4u * 6);
    EXPECT_FLOAT_EQ(quads[0].position.y, 15.0f);  // drop shadow first, deepest
    EXPECT_FLOAT_EQ(quads[0].color.a, shadow.shadowColor.a * 0.5f);
    EXPECT_FLOAT_EQ(quads[4].position.x, 12.0f);            // then the outline ring
    EXPECT_EQ(quads.back().color, (Color{1, 1, 1, 0.5f}));  // the glyph itself on top
    EXPECT_FLOAT_EQ(quads.back().position.x, 10.0f);
}

}  // namespace
}  // namespace tess::test
