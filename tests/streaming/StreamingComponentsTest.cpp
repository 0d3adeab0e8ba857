/*
 * Checks the streaming UI components through the width an Image shows after an exact number of
 * engine steps. Small PNGs are written first, then a component is built inside a build scope, and
 * the result is read from overrideSprite while sprite keeps the configured picture as fallback.
 * Timing is compared as one width per step against expected run lengths. Files must be on disk
 * before the scope closes, because StreamingImages and the animator are expected to have loaded by
 * then, without a step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StreamingFixture.h"
#include "platform/ui/Image.h"
#include "streaming/StreamingImage.h"
#include "streaming/StreamingImages.h"
#include "streaming/StreamingImagesAnimator.h"
#include "streaming/TestStreaming.h"

namespace tess::test {
namespace {

// Images are told apart by width: "w<N>.png" is N pixels wide.
class StreamingComponentsTest : public StreamingFixture {
protected:
    StreamingComponentsTest() {
        for (int w = 1; w <= 5; ++w) WritePng(streaming / Name(w), w, 2);
    }
    static std::string Name(int width) { return "w" + std::to_string(width) + ".png"; }
    // Reads overrideSprite, not ActiveSprite(), so the configured sprite never counts as a
    // streamed one. 0 means no override, which no real file can give, as the narrowest is 1 pixel
    // wide.
    static int Shown(const Image* image) {
        return image->overrideSprite ? int(image->overrideSprite->Size().x) : 0;
    }

    template <class T>
    T* Make(Image*& image, const std::function<void(T&)>& configure) {
        // The scope stays open until the return, so configure sets the paths on a finished object
        // before the component starts. Anything a test needs in place at start-up must therefore
        // be set in configure, not on the returned pointer.
        Engine::BuildScope scope(engine);
        GameObject* go = engine.CreateObject("streamed");
        image = go->AddComponent<Image>();
        image->sprite = configured;
        T* component = go->AddComponent<T>();
        configure(*component);
        return component;
    }

    // Widths shown after each of the next `frames` steps.
    std::vector<int> Record(const Image* image, int frames) {
        std::vector<int> shown;
        for (int i = 0; i < frames; ++i) {
            // The step comes before the sample, so the state before the call is not in the list
            // and entry i is the state after step i + 1.
            Step();
            shown.push_back(Shown(image));
        }
        return shown;
    }
    // Expands {value, count} pairs into a flat list: {{1, 2}, {3, 1}} becomes 1, 1, 3. The counts
    // must add up to the frames recorded, or the vectors differ in size.
    static std::vector<int> Runs(std::initializer_list<std::pair<int, int>> runs) {
        std::vector<int> out;
        for (auto [value, count] : runs) out.insert(out.end(), size_t(count), value);
        return out;
    }

    std::shared_ptr<Sprite> configured = Sprite::Create(Texture::White());
};

TEST_F(StreamingComponentsTest, StreamingImageShowsItsSpriteFromTheFirstFrame) {
    Image* image = nullptr;
    auto* view = Make<StreamingImage>(image, [](StreamingImage& s) { s.path = "w3.png"; });
    EXPECT_EQ(Shown(image), 0) << "nothing loads before the first frame";
    Step();
    EXPECT_EQ(Shown(image), 3);
    // The streamed picture goes into overrideSprite only, so the configured sprite is still there
    // to fall back to.
    EXPECT_EQ(image->sprite, configured);
    EXPECT_TRUE(view->Initialized());
}

TEST_F(StreamingComponentsTest, StreamingImageKeepsItsSpriteWhenTheFileIsMissing) {
    Image* image = nullptr;
    auto* view = Make<StreamingImage>(image, [](StreamingImage& s) { s.path = "late.png"; });
    Step();
    EXPECT_FALSE(view->Initialized());
    EXPECT_EQ(image->ActiveSprite(), configured);
    EXPECT_TRUE(log.ContainsError("No file found " + streaming.string() + "/late.png"));

    WritePng(streaming / "late.png", 4, 4);
    // A failed load is not final: Init can be run again once the file exists. No Step follows,
    // because a local load finishes inside StartCoroutine, so the width is 4 right away.
    view->StartCoroutine(view->Init());
    EXPECT_TRUE(view->Initialized());
    EXPECT_EQ(Shown(image), 4);
}

TEST_F(StreamingComponentsTest, StreamingImagesCyclesInOrderSkippingMissingFiles) {
    Image* image = nullptr;
    auto* cycler = Make<StreamingImages>(image, [](StreamingImages& s) {
        s.delay = 0.2f;
        s.paths = {"w1.png", "gone.png", "w2.png", "w3.png"};
    });
    EXPECT_TRUE(cycler->Initialized());
    // Four paths give three sprites: the missing file leaves no gap in the list, so it costs no
    // delay in the cycle below.
    ASSERT_EQ(cycler->sprites.size(), 3u);
    EXPECT_EQ(Shown(image), 1) << "the first sprite shows as soon as it is enabled";
    // 0.2 s is 12 frames at 60 per second.
    EXPECT_EQ(Record(image, 48), Runs({{1, 11}, {2, 12}, {3, 12}, {1, 12}, {2, 1}}));
}

TEST_F(StreamingComponentsTest, StreamingImagesRestartsAtTheFirstSpriteWithoutLoadingAgain) {
    Image* image = nullptr;
    auto* cycler = Make<StreamingImages>(image, [](StreamingImages& s) {
        s.paths = {"w1.png", "w2.png", "w3.png"};
    });
    // No delay is set here, so the test relies on a default of 12 steps: changes at steps 12 and
    // 24 put the third sprite up at step 30.
    Step(30);
    EXPECT_EQ(Shown(image), 3);
    const auto sprites = cycler->sprites;
    // The files are no longer PNGs, so a second read would log an error naming this folder, which
    // the last check looks for.
    for (int w = 1; w <= 3; ++w) WriteBytes(streaming / Name(w), "overwritten");

    // Switched off and on, and hidden and shown again: both restart the cycle.
    cycler->SetEnabled(false);
    Step(5);
    cycler->SetEnabled(true);
    EXPECT_EQ(Shown(image), 1);
    // A full first delay again: the time spent before the switch-off does not carry over.
    EXPECT_EQ(Record(image, 12), Runs({{1, 11}, {2, 1}}));
    cycler->gameObject().SetActive(false);
    cycler->gameObject().SetActive(true);
    EXPECT_EQ(Shown(image), 1);
    EXPECT_EQ(cycler->sprites, sprites);
    EXPECT_FALSE(log.ContainsError(streaming.string())) << "no file was read again";
}

TEST_F(StreamingComponentsTest, StreamingImagesAtRandomStaysWithinItsSprites) {
    Image* image = nullptr;
    Make<StreamingImages>(image, [](StreamingImages& s) {
        s.randomSprite = true;
        s.paths = {"w1.png", "w2.png", "w3.png"};
    });
    // Four slots let the widths 1 to 3 serve as indexes; slot 0 stays unused.
    std::vector<int> seen(4, 0);
    const std::vector<int> shown = Record(image, 12 * 60);
    for (size_t i = 0; i < shown.size(); ++i) {
        ASSERT_GE(shown[i], 1);
        ASSERT_LE(shown[i], 3);
        // Entry 10 is step 11 and entry 11 is step 12, so only the pair starting at i % 12 == 10
        // may differ. It may also be equal, as a random pick can repeat. The size check keeps i +
        // 1 inside the list.
        if (i % 12 != 10 && i + 1 < shown.size()) {  // changes come with steps 12, 24 ...
            ASSERT_EQ(shown[i], shown[i + 1]) << "changed mid-delay at " << i;
        }
        ++seen[size_t(shown[i])];
    }
    // The product is above zero only if none of the three counts is zero. The 720 steps hold 60
    // changes, enough for each width to turn up.
    EXPECT_GT(seen[1] * seen[2] * seen[3], 0) << "every sprite comes up";
}

TEST_F(StreamingComponentsTest, StreamingImagesWithNothingLoadedLeavesTheImageAlone) {
    Image* image = nullptr;
    auto* cycler = Make<StreamingImages>(image, [](StreamingImages& s) { s.paths = {"no.png", "none.png"}; });
    Step(30);
    EXPECT_TRUE(cycler->sprites.empty());
    EXPECT_EQ(image->ActiveSprite(), configured);
    // With no sprites there is nothing to cycle, so no routine may be left waiting.
    EXPECT_EQ(cycler->RunningRoutineCount(), 0u);
}

class AnimatorTest : public StreamingComponentsTest {
protected:
    // Frame 0 (0.5 s): a <- w1, b <- w2. Frame 1 (1.0 s): a <- w3.
    StreamingImagesAnimator* MakeAnimator() {
        // Both images and the frames that point to them are set up before the scope closes, so the
        // animator starts with its full list. Neither image gets a configured sprite.
        Engine::BuildScope scope(engine);
        a = engine.CreateObject("a")->AddComponent<Image>();
        b = engine.CreateObject("b")->AddComponent<Image>();
        auto* animator = engine.CreateObject("animator")->AddComponent<StreamingImagesAnimator>();
        animator->frames = {
            {"first", 0.5f, {{"a", a, "w1.png", nullptr}, {"b", b, "w2.png", nullptr}}},
            {"second", 1.0f, {{"a", a, "w3.png", nullptr}}},
        };
        return animator;
    }
    Image* a = nullptr;
    Image* b = nullptr;
};

TEST_F(AnimatorTest, FramesLastTheirDurationsAndRepeat) {
    StreamingImagesAnimator* animator = MakeAnimator();
    EXPECT_TRUE(animator->Initialized());
    EXPECT_EQ(animator->CurrentFrame(), 0);
    EXPECT_EQ(Shown(a), 1);
    EXPECT_EQ(Shown(b), 2);
    // 0.5 s is 30 steps and 1.0 s is 60. Frame 0 is up before step 1, hence 29 samples first, then
    // 60, a full 30 on the second round, and 1: 120 in all.
    EXPECT_EQ(Record(a, 120), Runs({{1, 29}, {3, 60}, {1, 30}, {3, 1}}));
    EXPECT_EQ(Shown(b), 2) << "frame 1 does not touch b";

    // Step 120 has just entered frame 1 again, so the restart has to leave a running frame. The
    // routine count below shows that the old run was replaced, not joined by a second one.
    animator->Restart();
    EXPECT_EQ(animator->CurrentFrame(), 0);
    EXPECT_EQ(Record(a, 30), Runs({{1, 29}, {3, 1}}));
    EXPECT_EQ(animator->RunningRoutineCount(), 1u);
}

TEST_F(AnimatorTest, APathChangeReloadsEveryItemBeforeTheNextRun) {
    StreamingImagesAnimator* animator = MakeAnimator();
    Step(40);
    animator->gameObject().SetActive(false);
    animator->UpdateFirstFramePath("w4.png");
    EXPECT_FALSE(animator->Initialized());
    // The first run already loaded w3.png, so its absence is noticed only if the unchanged item is
    // loaded again too.
    std::filesystem::remove(streaming / "w3.png");

    animator->gameObject().SetActive(true);
    EXPECT_TRUE(animator->Initialized());
    EXPECT_EQ(Shown(a), 4);
    EXPECT_TRUE(log.ContainsError("No file found " + streaming.string() + "/w3.png"))
        << "frame 1 was reloaded";
    // Frame 0 starts afresh on activation, so its 30 steps end exactly here and frame 1 is
    // current.
    Step(30);
    EXPECT_EQ(animator->CurrentFrame(), 1);
    EXPECT_EQ(a->overrideSprite, nullptr) << "a failed item falls back to the configured sprite";
}

TEST_F(AnimatorTest, ReEnablingWhileItStillPlaysKeepsOneAnimation) {
    StreamingImagesAnimator* animator = MakeAnimator();
    Step(10);
    animator->SetEnabled(false);  // its routines go on
    animator->UpdateFirstFramePath("w5.png");
    animator->SetEnabled(true);
    EXPECT_EQ(animator->RunningRoutineCount(), 1u);
    EXPECT_EQ(Shown(a), 5);
    // The old run was 10 steps into frame 0 and would have switched after 20 more. The full 29
    // samples show that its timer is gone.
    EXPECT_EQ(Record(a, 30), Runs({{5, 29}, {3, 1}}));
}

TEST_F(AnimatorTest, PathWritersFillTheFirstItemOfConsecutiveFrames) {
    StreamingImagesAnimator* animator = MakeAnimator();
    // The new frame's first item drives b, not a, which shows that the path writers go by position
    // and not by image.
    animator->frames.push_back({"third", 0.1f, {{"b", b, "w1.png", nullptr}}});
    animator->UpdateFirstFramePath("x.png");
    animator->UpdateNextFramePath("y.png");
    animator->UpdateNextFramePath("z.png");
    EXPECT_EQ(animator->Index(), 2);
    EXPECT_EQ(animator->frames[0].items[0].path, "x.png");
    EXPECT_EQ(animator->frames[0].items[1].path, "w2.png");
    EXPECT_EQ(animator->frames[1].items[0].path, "y.png");
    EXPECT_EQ(animator->frames[2].items[0].path, "z.png");
    animator->UpdateNextFramePath("beyond.png");  // no frame 3: logged, nothing written
    EXPECT_TRUE(log.ContainsError("beyond.png"));
    EXPECT_EQ(animator->frames.size(), 3u);
}

TEST_F(AnimatorTest, AnEmptyAnimationEndsInsteadOfSpinning) {
    StreamingImagesAnimator* animator = MakeAnimator();
    animator->frames.clear();
    // A repeating loop over no frames would never reach a wait and would hang the step, so the
    // routine has to end by itself. -1 stands for no current frame.
    animator->ReInit();
    Step(3);
    EXPECT_EQ(animator->RunningRoutineCount(), 0u);
    EXPECT_EQ(animator->CurrentFrame(), -1);
}

TEST_F(StreamingComponentsTest, TestStreamingShowsAndLogsItsSprite) {
    Image* image = nullptr;
    Make<TestStreaming>(image, [](TestStreaming& s) { s.path = "w5.png"; });
    Step();
    EXPECT_EQ(Shown(image), 5);
    // Matches the file name anywhere in the captured log, whatever the wording or level of the
    // line.
    EXPECT_TRUE(log.Contains("w5.png"));
}

}  // namespace
}  // namespace tess::test
