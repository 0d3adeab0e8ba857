#include "score/TitleView.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

class TitleViewTest : public EngineFixture {
protected:
    Canvas* canvas = Canvas::Create(engine, "canvas");
    std::vector<RectTransform*> letters;
    TitleView* title = nullptr;

    void MakeTitle(int letterCount, float animationDelay = 5) {
        Engine::BuildScope scope(engine);
        for (int i = 0; i < letterCount; ++i) {
            GameObject* go = engine.CreateObject("letter", &canvas->gameObject());
            letters.push_back(go->AddComponent<RectTransform>());
        }
        title = engine.CreateObject("title", &canvas->gameObject())->AddComponent<TitleView>();
        title->letters = letters;
        title->animationDelay = animationDelay;
    }
    static float Scale(const RectTransform* r) { return r->transform().localScale.x; }

    // Per frame, the scale of each letter (index 0 is frame 1).
    std::vector<std::vector<float>> Record(int frames, const std::vector<RectTransform*>& watched) {
        std::vector<std::vector<float>> scales(watched.size());
        for (int f = 0; f < frames; ++f) {
            Step();
            for (size_t i = 0; i < watched.size(); ++i) scales[i].push_back(Scale(watched[i]));
        }
        return scales;
    }
    // First frame (1-based) from `from` on whose scale is not 1.
    static int FirstSwollen(const std::vector<float>& s, int from = 1) {
        for (int f = from; f <= int(s.size()); ++f)
            if (s[size_t(f - 1)] != 1.0f) return f;
        return -1;
    }
    static float At(const std::vector<float>& s, int frame) { return s[size_t(frame - 1)]; }
};

constexpr float FirstStepUp = 1.0f + 0.3f / 12;  // the first of a swell's 12 steps from 1 to 1.3

TEST_F(TitleViewTest, WavesEveryFiveSecondsLettersNineFramesApartEachSwellTwentyFourFrames) {
    MakeTitle(10);
    const auto scales = Record(720, letters);
    // The wave starts at 5 s (frame 301) with the first letter, each further one 0.15 s (9 frames)
    // later, so the last starts 1.35 s after the first. Waves repeat 300 frames on.
    for (int wave = 0; wave < 2; ++wave) {
        for (size_t i = 0; i < letters.size(); ++i) {
            const std::vector<float>& s = scales[i];
            const int start = 301 + wave * 300 + 9 * int(i);
            ASSERT_EQ(FirstSwollen(s, start - 100), start) << "letter " << i << " wave " << wave;
            EXPECT_FLOAT_EQ(At(s, start), FirstStepUp) << i;
            EXPECT_FLOAT_EQ(At(s, start + 11), 1.3f) << i;  // at the top after 12 frames
            EXPECT_LT(At(s, start + 12), 1.3f) << i;        // straight back down
            EXPECT_EQ(At(s, start + 23), 1.0f) << i;        // down after 12 more
            for (int f = start; f < start + 23; ++f) EXPECT_GT(At(s, f), 1.0f) << i << " frame " << f;
            EXPECT_EQ(FirstSwollen(s, start + 23), wave == 0 ? start + 300 : -1) << i;
        }
    }
}

TEST_F(TitleViewTest, AnEmptyTitleKeepsWaiting) {
    MakeTitle(0, 0.5f);
    Step(200);
    EXPECT_EQ(title->RunningRoutineCount(), 1u);  // the wave loop alone, still going
}

TEST_F(TitleViewTest, ALetterListedTwiceSwellsTwiceAtTheSameTime) {
    MakeTitle(3);
    RectTransform* twice = letters[0];
    title->letters = {twice, letters[1], twice};
    const auto scales = Record(360, {twice, letters[1], letters[2]});
    EXPECT_EQ(FirstSwollen(scales[0]), 301);             // the delay of its first place, both times
    EXPECT_EQ(FirstSwollen(scales[1]), 310);             // second place
    EXPECT_EQ(FirstSwollen(scales[2]), -1);              // no longer in the wave
    EXPECT_GT(At(scales[0], 301), FirstStepUp + 0.01f);  // two swells add up
    EXPECT_FLOAT_EQ(At(scales[0], 301 + 11), 1.3f);
    EXPECT_EQ(At(scales[0], 301 + 23), 1.0f);
}

TEST_F(TitleViewTest, OverlappingWavesSwellFromTheCurrentScaleAndReturnToOne) {
    MakeTitle(1, 0.3f);  // a wave every 18 frames, while the last swell is still shrinking
    auto scales = Record(40, letters)[0];
    const int s1 = FirstSwollen(scales), s2 = s1 + 18;
    ASSERT_EQ(s1, 19);
    title->StopCoroutine("TitleWave");    // no third wave; the letter routines go on
    EXPECT_GT(At(scales, s2 - 1), 1.0f);  // still enlarged when the second swell starts
    EXPECT_LT(At(scales, s2 - 1), 1.3f);
    const auto rest = Record(60, letters)[0];
    scales.insert(scales.end(), rest.begin(), rest.end());
    EXPECT_FLOAT_EQ(At(scales, s2 + 11), 1.3f);
    EXPECT_EQ(At(scales, s2 + 23), 1.0f);
    EXPECT_EQ(scales.back(), 1.0f);
}

TEST_F(TitleViewTest, ALetterDestroyedDuringAWaveIsLeftAlone) {
    MakeTitle(3, 1.0f);  // wave at frame 61: letters at 61, 70 and 79
    Step(65);
    engine.Destroy(&letters[2]->gameObject());  // still waiting for its turn
    engine.Destroy(&letters[0]->gameObject());  // in the middle of its swell
    Step();
    title->letters = {letters[1]};
    const auto scales = Record(80, {letters[1]})[0];  // frames 67 to 146
    // The second letter goes on with this wave (frame 70) and leads the next one (frame 121).
    EXPECT_EQ(FirstSwollen(scales), 70 - 66);
    EXPECT_EQ(FirstSwollen(scales, 70 - 66 + 24), 121 - 66);
}

}  // namespace
}  // namespace tess::test
