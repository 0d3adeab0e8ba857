/*
 * Checks that a trigger raises its configured sound event, either through a click on the Button
 * beside it or through a direct call, and that the matching clip is played.
 */
#include "audio/SoundTrigger.h"

#include <gtest/gtest.h>

#include "SoundFixture.h"
#include "platform/ui/Button.h"

namespace tess::test {
namespace {

using E = SoundEvent;

class SoundTriggerTest : public SoundFixture {
protected:
    SoundTriggerTest() {
        std::vector<SoundConfig> table;
        // Each event gets a single clip with its own name, so the list of played clips tells which
        // events were raised and in what order.
        for (auto [e, name] : {std::pair{E::ButtonClick, "click"}, std::pair{E::Score, "score"}}) {
            SoundConfig c;
            c.soundEvent = e;
            c.clips = {Clip(name)};
            table.push_back(std::move(c));
        }
        MakeManager(std::move(table));
    }

    SoundTrigger* MakeTrigger(E soundEvent, bool withButton) {
        Engine::BuildScope scope(engine);
        GameObject* go = engine.CreateObject("trigger");
        // The button is optional; when present it is on the same object before the trigger is
        // added.
        if (withButton) go->AddComponent<Button>();
        auto* trigger = go->AddComponent<SoundTrigger>();
        trigger->soundEvent = soundEvent;
        return trigger;
    }
};

TEST_F(SoundTriggerTest, AButtonClickRaisesTheConfiguredEvent) {
    SoundTrigger* trigger = MakeTrigger(E::Score, true);
    ASSERT_NE(trigger->button, nullptr);
    trigger->button->onClick.Invoke();
    Step();
    EXPECT_EQ(PlayedClips(), std::vector<std::string>{"score"});
}

TEST_F(SoundTriggerTest, WithoutAButtonItRaisesWhenCalled) {
    SoundTrigger* trigger = MakeTrigger(E::ButtonClick, false);
    EXPECT_EQ(trigger->button, nullptr);
    trigger->Trigger();
    // An event passed as an argument is used in place of the configured one, here Score instead of
    // ButtonClick.
    trigger->Trigger(E::Score);
    Step();
    EXPECT_EQ(PlayedClips(), (std::vector<std::string>{"click", "score"}));
}

}  // namespace
}  // namespace tess::test
