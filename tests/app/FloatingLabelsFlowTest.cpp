#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "score/HighScore.h"
#include "score/LabelSpace.h"
#include "score/MultiplierLabel.h"
#include "score/ScoreLabel.h"
#include "score/ScoreView.h"
#include "screen/TimerView.h"

namespace tess::test {
namespace {

struct Box {
    std::string what;
    float left, bottom, right, top;
    bool Overlaps(const Box& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
};

// A text's ink in reference pixels, centred in its rectangle as the top bar and the labels align them.
Box InkOf(const std::string& what, Text* text, float scale = 1) {
    const Vec2 c = Canvas::WorldToReference(text->transform().Position().XY());
    const float hw = text->PreferredWidth() * 0.5f * scale, hh = text->PreferredHeight() * 0.4f * scale;
    return {what, c.x - hw, c.y - hh, c.x + hw, c.y + hh};
}

Box RectOf(const std::string& what, const GameObject& object) {
    auto corners = object.GetComponent<RectTransform>()->GetWorldCorners();
    const Vec2 a = Canvas::WorldToReference(corners[0].XY()), b = Canvas::WorldToReference(corners[2].XY());
    return {what, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

class FloatingLabelsFlowTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    void TearDown() override { Data::ResetProcessState(); }
};

// Plays quick placements through the real pointer path and looks at every frame: a label that can be
// read never covers the top bar's texts or another readable label, and the display still ends on the
// match score.
void PlayQuickPlacementsAndLook(const std::filesystem::path& dir, uint64_t seed) {
    constexpr float Readable = 0.3f;  // opacity from which a label reads over what it covers
    GameClient c(dir, true, seed);
    c.Seconds(1.2);
    c.Click("play");
    c.Step(2);
    c.CloseTutorialAndWaitForTheTray();
    Engine& engine = c.game->GetEngine();
    ScoreView* score = engine.FindObjectOfType<ScoreView>();
    HighScore* best = engine.FindObjectOfType<HighScore>();
    TimerView* timer = engine.FindObjectOfType<TimerView>();
    ASSERT_TRUE(score && best && timer);

    // Labels told apart by their life tokens, not their addresses: a new label may take a freed one's memory.
    std::set<std::weak_ptr<LifeToken>, std::owner_less<>> multipliers, scores;
    std::vector<std::string> faults;
    auto look = [&] {
        const std::vector<Box> bar = {InkOf("score", score->textMesh), InkOf("best", best->textMesh),
                                      RectOf("clock", timer->gameObject())};
        std::vector<Box> labels;
        for (ScoreLabel* l : engine.FindObjectsOfType<ScoreLabel>()) {
            scores.insert(l->Token());
            if (LabelSpace::Opacity(l->text) >= Readable)
                labels.push_back(InkOf(l->text->text, l->text, l->transform().localScale.x));
        }
        for (MultiplierLabel* l : engine.FindObjectsOfType<MultiplierLabel>()) {
            multipliers.insert(l->Token());
            if (LabelSpace::Opacity(l->text) >= Readable)
                labels.push_back(InkOf(l->text->text, l->text, l->transform().localScale.x));
        }
        const std::string frame = " at frame " + std::to_string(engine.FrameCount());
        for (size_t i = 0; i < labels.size(); ++i) {
            for (const Box& b : bar)
                if (labels[i].Overlaps(b)) faults.push_back(labels[i].what + " over the " + b.what + frame);
            for (size_t j = i + 1; j < labels.size(); ++j)
                if (labels[i].Overlaps(labels[j]))
                    faults.push_back(labels[i].what + " over " + labels[j].what + frame);
        }
    };

    for (int placement = 0; placement < 40; ++placement) {
        auto move = FirstFit(c.State());
        if (!move) break;
        // The drag, frame by frame, as GameClient::DragPiece does it, looking at every frame.
        auto at = [&](const char* action, Vec2 p) {
            c.Send({{"cmd", "pointer"}, {"action", action}, {"x", p.x}, {"y", p.y}});
            c.Step(1);
            look();
        };
        const Vec2 origin = move->first, release = move->second + Vec2(0, 16 - 288);
        at("down", origin);
        at("move", origin + Vec2(0, 16));
        for (int i = 1; i <= 6; ++i) at("move", Vec2::Lerp(origin + Vec2(0, 16), release, i / 6.0f));
        at("up", release);
        for (int f = 0; f < 16; ++f) {
            c.Step(1);
            look();
        }
    }
    for (int f = 0; f < 120; ++f) {
        c.Step(1);
        look();
    }
    EXPECT_GE(multipliers.size(), 3u) << "the run needs streak clears to say anything";
    EXPECT_GE(scores.size(), 10u);
    for (size_t i = 0; i < faults.size() && i < 12; ++i) ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " frames with a label in the way";
    // Every label has handed its points over: the display reads the match score.
    EXPECT_EQ(score->textMesh->text, NumberFormat::N0(Data::Score()));
    EXPECT_EQ(score->localScore, Data::Score());
}

TEST_F(FloatingLabelsFlowTest, LabelsOfStreakRunsKeepClearOfTheTopBarAndOfEachOther) {
    // Seeds whose quick play clears lines in streaks several times.
    for (uint64_t seed : {12u, 23u, 39u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir data;
        ServiceContext::ResetStatics();
        PlayQuickPlacementsAndLook(data.Path(), seed);
    }
}

}  // namespace
}  // namespace tess::test
