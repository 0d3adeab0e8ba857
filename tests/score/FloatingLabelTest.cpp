/*
 * Follows the labels that pop up over the board after a placement, from the template copy to the
 * object's destruction. A score label flies to the score view and starts its count-up there, while
 * a multiplier label rises, fades and leaves the score alone. The tests step exact frame counts at
 * 60 per second, so they pin the order and length of the phases. The last two look at the mesh:
 * how outline and shadow copies are stacked, and whether a label built from recycled lists equals
 * the first one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        // The base must run first: it creates the canvas that the board is parented to, and resets
        // the match score.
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
    // Covers a value with a separator, one without, and zero, which still carries its sign.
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
        // A label appears over the board, so a text that caught the pointer would block the moves
        // beneath it.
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
    // The view was made not to follow score changes, so it stays at 1,000 although the match
    // already stands at 1,130. The missing 130 can reach it through the label alone.
    Data::AddScore(130);
    ScoreLabel* label = Spawn<ScoreLabel>(&LabelTemplates::Score, {1, -2, 0}, 130);
    // The label is destroyed during the test and its raw pointer goes stale, so life is checked
    // through the handle.
    Handle<GameObject> object(&label->gameObject());

    Step();  // first frame: alpha and scale from 0
    // The pop takes 12 frames and the first already counts, giving 1/12 after one step and full
    // size after twelve.
    EXPECT_NEAR(label->transform().localScale.x, 1.0f / 12, 1e-5);
    Step(11);
    EXPECT_FLOAT_EQ(label->transform().localScale.x, 1.0f);
    Step();
    EXPECT_FLOAT_EQ(label->text->DisplayAlpha(), 1.0f);
    Step(29);  // the pause
    EXPECT_NEAR(label->transform().Position().y, -2.0f, 1e-4);
    // Frames 43 to 54 are the flight: the label was still at its spawn height on frame 42 and is
    // on the target on frame 54.
    Step(12);
    EXPECT_NEAR(Vec3::Distance(label->transform().Position(), target), 0.0f, 1e-4);
    Step(12);
    EXPECT_EQ(view->localScore, 1000);
    // This is frame 67. The count-up's first frame adds nothing, hence the unchanged "1,000"; it
    // then takes 12 more frames, so the sum is reached on frame 79, when the label goes too.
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
    // Starting 4 frames behind, this label begins its count-up while the first one's 12 frames are
    // still running. Both must add their share to the common count, 30 + 840 = 870; writing
    // absolute totals would lose one of them.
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
    // Frame 66, the last one on which the label exists; frame 67 removes it. Height and alpha are
    // read here because they are gone with the object.
    Step(47);
    ASSERT_TRUE(object.IsAlive());
    const float risen = label->transform().Position().y - 1.0f;
    EXPECT_GT(risen, 1.2f);
    EXPECT_LT(risen, 1.4f);
    EXPECT_NEAR(label->text->DisplayAlpha(), 0.0f, 0.05f);
    Step();  // about 1.1 s after the spawn
    EXPECT_FALSE(object.IsAlive());
    // Waits another second, so that a late count-up would show as well.
    Step(60);
    EXPECT_EQ(view->localScore, 0);
}

TEST_F(FloatingLabelTest, ScoreLabelWithoutAScoreViewStillGoesAway) {
    LogCapture log;
    ScoreLabel* label = Spawn<ScoreLabel>(&LabelTemplates::Score, {}, 30);
    Handle<GameObject> object(&label->gameObject());
    // Well past the 79 frames a label lives when it has a view, so one that waited for a missing
    // view would still be alive here.
    Step(120);
    EXPECT_FALSE(object.IsAlive());
    EXPECT_TRUE(log.Contains("no score view"));
}

TEST_F(FloatingLabelTest, ShadowDrawsCopiesBeneathTheGlyphs) {
    // ModifyMesh works from the component's own fields, so no game object or engine frame is
    // needed.
    TextShadow shadow;
    shadow.outlineSteps = 4;
    shadow.outlineWidth = 2;
    shadow.shadowOffset = {0, -5};
    // One quad with four equal vertices, so that any vertex of a copy can stand for the whole
    // copy. Its alpha of 0.5 shows whether the copies fade along with the text.
    std::vector<UIVertex> quads(4, UIVertex{{10, 20, 0}, Color{1, 1, 1, 0.5f}, {}});
    shadow.ModifyMesh(quads);
    // One shadow, four outline copies and the glyph make six quads of four vertices. Vertices 0 to
    // 3 are the shadow at y = 20 - 5 = 15, and vertex 4 opens the ring at x = 10 + 2 = 12. Later
    // quads are drawn over earlier ones, so the glyph must come last.
    ASSERT_EQ(quads.size(), 4u * 6);
    EXPECT_FLOAT_EQ(quads[0].position.y, 15.0f);  // drop shadow first, deepest
    EXPECT_FLOAT_EQ(quads[0].color.a, shadow.shadowColor.a * 0.5f);
    EXPECT_FLOAT_EQ(quads[4].position.x, 12.0f);            // then the outline ring
    EXPECT_EQ(quads.back().color, (Color{1, 1, 1, 0.5f}));  // the glyph itself on top
    EXPECT_FLOAT_EQ(quads.back().position.x, 10.0f);
}

// Labels come and go all match long, and each takes the lists of those gone (its text's lists from the
// small-block pool, its vertex list given back by a text destroyed before): whatever came before, a
// label must read, lay out and mesh exactly as the first one did.
TEST_F(FloatingLabelTest, ALabelMadeAfterManyOthersIsLaidOutAndMeshedAsTheFirst) {
    // Holds copies, not references, because a shot is compared after its label has been destroyed
    // and its lists reused.
    struct Shot {
        std::string text;
        std::vector<TextLine> lines;
        int characters = 0, visibleLines = 0;
        float width = 0, height = 0;
        std::vector<UIVertex> vertices;
    };
    auto shoot = [](Text& text) {
        const TextLayout& layout = text.Layout();
        const std::vector<UIVertex>& v = text.Vertices();
        return Shot{text.text, {layout.lines.begin(), layout.lines.end()}, layout.characterCount,
                    layout.visibleLineCount, layout.preferredWidth, layout.preferredHeight, v};
    };
    // Floats are compared exactly: the same text must give the same numbers, and a small
    // difference would already mean leftovers. The size assertions return from the lambda before a
    // shorter list could be read past its end.
    auto expectSame = [](const Shot& a, const Shot& b) {
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.characters, b.characters);
        EXPECT_EQ(a.visibleLines, b.visibleLines);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        ASSERT_EQ(a.lines.size(), b.lines.size());
        for (size_t i = 0; i < a.lines.size(); ++i) {
            EXPECT_EQ(a.lines[i].startCharIdx, b.lines[i].startCharIdx);
            EXPECT_EQ(a.lines[i].height, b.lines[i].height);
            EXPECT_EQ(a.lines[i].topY, b.lines[i].topY);
        }
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        for (size_t i = 0; i < a.vertices.size(); ++i) {
            const UIVertex &x = a.vertices[i], &y = b.vertices[i];
            EXPECT_TRUE(x.position == y.position && x.color == y.color && x.uv == y.uv) << "vertex " << i;
        }
    };
    auto firstOf = [&](auto* label) {
        Shot shot = shoot(*label->text);
        engine.Destroy(&label->gameObject());
        Step();  // freed with the frame, as a label that finished
        return shot;
    };
    const Shot score = firstOf(Spawn<ScoreLabel>(&LabelTemplates::Score, {}, 1250));
    const Shot multiplier =
        firstOf(Spawn<MultiplierLabel>(&LabelTemplates::Multiplier, {}, 3));
    ASSERT_EQ(score.text, "+1,250");
    // "+1,250" has six characters, and shadow, eight outline copies and text make ten layers: 6 *
    // 4 * 10 = 240 vertices. "x3" gives 2 * 4 * 10 = 80. Checking this first keeps the comparison
    // below from passing on two empty meshes.
    ASSERT_EQ(score.vertices.size(), 6u * 4 * 10);  // a quad per character: shadow, 8 outline copies, text
    ASSERT_EQ(multiplier.vertices.size(), 2u * 4 * 10);

    // Longer and shorter texts, several alive at once, then all gone.
    for (int round = 0; round < 4; ++round) {
        std::vector<GameObject*> alive;
        for (int value : {7, 123456789, 40, 1000000, 2}) {
            // Adding the round varies the lengths too: 7 becomes 10 in the last round and gains a
            // digit. The largest multiplier, 123456789 * 3 + 3 = 370370370, still fits an int.
            auto* s = Spawn<ScoreLabel>(&LabelTemplates::Score, {}, value + round);
            auto* m = Spawn<MultiplierLabel>(&LabelTemplates::Multiplier, {}, value * 3 + round);
            // Asks for the mesh so that the label really fills a vertex list, which its
            // destruction can then hand on.
            s->text->Vertices();
            m->text->Vertices();
            alive.push_back(&s->gameObject());
            alive.push_back(&m->gameObject());
        }
        Step();
        for (GameObject* go : alive) engine.Destroy(go);
        Step();
    }
    {
        SCOPED_TRACE("score label");
        expectSame(shoot(*Spawn<ScoreLabel>(&LabelTemplates::Score, {}, 1250)->text), score);
    }
    {
        SCOPED_TRACE("multiplier label");
        expectSame(shoot(*Spawn<MultiplierLabel>(&LabelTemplates::Multiplier, {}, 3)->text), multiplier);
    }
}

}  // namespace
}  // namespace tess::test
