/*
 * Checks the button view that mutes and unmutes all sound. A click reads the stored effects flag,
 * writes its opposite to both mute flags, reports an event and sets the icon. The icon shows sound
 * on only if effects are unmuted and the audio backend can be heard. It is set when the view is
 * built and on a click, not when a setting changes elsewhere.
 */
#include "audio/SoundToggleView.h"

#include <gtest/gtest.h>

#include "SoundFixture.h"
#include "platform/audio/NullAudio.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/sdk/RecordingSocialSdk.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

namespace tess::test {
namespace {

class SoundToggleViewTest : public SoundFixture {
protected:
    SoundToggleViewTest() {
        auto owned = std::make_unique<RecordingSocialSdk>();
        // The raw pointer is taken before the move because SocialSdk owns the object from then on;
        // it stays usable until the destructor installs nullptr.
        sdk = owned.get();
        SocialSdk::Install(std::move(owned));
        MakeManager({});
    }
    ~SoundToggleViewTest() override { SocialSdk::Install(nullptr); }

    SoundToggleView* MakeToggle() {
        // The view's fields are filled in while the scope is open. Tests read the icon straight
        // after MakeToggle, without a Step, so the wiring must be complete when the scope closes.
        Engine::BuildScope scope(engine);
        GameObject* go = engine.CreateObject("sound button");
        icon = go->AddComponent<Image>();
        auto* view = go->AddComponent<SoundToggleView>();
        view->content = icon;
        view->enabledState = on;
        view->disabledState = off;
        return view;
    }

    // Both sprites use the white texture but are separate objects, which is enough because the
    // tests compare pointers.
    std::shared_ptr<Sprite> on = Sprite::Create(Texture::White());
    std::shared_ptr<Sprite> off = Sprite::Create(Texture::White());
    RecordingSocialSdk* sdk;
    Image* icon = nullptr;
};

TEST_F(SoundToggleViewTest, EachClickSwitchesEffectsAndMusicTogether) {
    SoundToggleView* view = MakeToggle();
    EXPECT_EQ(icon->sprite, on);

    view->OnSoundClick();
    EXPECT_EQ(Prefs().GetInt("IsSoundsMuted"), 1);
    EXPECT_EQ(Prefs().GetInt("IsMusicMuted"), 1);
    EXPECT_FALSE(audio->MusicAudible());
    EXPECT_EQ(icon->sprite, off);

    view->OnSoundClick();
    EXPECT_EQ(Prefs().GetInt("IsSoundsMuted"), 0);
    EXPECT_EQ(Prefs().GetInt("IsMusicMuted"), 0);
    EXPECT_TRUE(audio->MusicAudible());
    EXPECT_EQ(icon->sprite, on);

    // The suffix is the new muted state, so the first click, which mutes, reports True.
    EXPECT_EQ(sdk->EventNames(), (std::vector<std::string>{"OnSoundClick_True", "OnSoundClick_False"}));
}

TEST_F(SoundToggleViewTest, WithoutAnAudioDeviceTheIconShowsSoundOffWhateverTheSetting) {
    AudioBackend::Install(std::make_unique<NullAudio>());  // what the game runs on when no device opens
    struct Step {
        const char* what;
        int storedMuted;
    };
    SoundToggleView* view = MakeToggle();
    EXPECT_EQ(icon->sprite, off) << "not muted, but nothing can be heard";
    for (Step step : {Step{"a press mutes", 1}, Step{"another unmutes", 0}}) {
        view->OnSoundClick();
        EXPECT_EQ(Prefs().GetInt("IsSoundsMuted"), step.storedMuted) << step.what;
        EXPECT_EQ(icon->sprite, off) << step.what;
    }
    // The settings still count: with a device again, a new button shows them.
    AudioBackend::Install(std::make_unique<RecordingAudio>());
    // MakeToggle points icon at the new button's image, so the next check no longer looks at the
    // old view.
    MakeToggle();
    EXPECT_EQ(icon->sprite, on);
    EXPECT_EQ(sdk->EventNames(), (std::vector<std::string>{"OnSoundClick_True", "OnSoundClick_False"}));
}

TEST_F(SoundToggleViewTest, TheEffectsFlagDecides) {
    Prefs().SetInt("IsMusicMuted", 1);
    SoundToggleView* view = MakeToggle();
    EXPECT_EQ(icon->sprite, on) << "effects are on";
    // The new state comes from the effects flag alone: 0 becomes 1 and is written to both keys.
    // The music flag therefore stays at 1 instead of flipping to 0.
    view->OnSoundClick();
    EXPECT_EQ(Prefs().GetInt("IsSoundsMuted"), 1);
    EXPECT_EQ(Prefs().GetInt("IsMusicMuted"), 1);
    EXPECT_EQ(icon->sprite, off);
}

TEST_F(SoundToggleViewTest, TheIconDoesNotFollowChangesMadeElsewhere) {
    SoundToggleView* view = MakeToggle();
    // Stores muted without telling the view, so the icon is now out of date; the click below goes
    // by the stored flag and not by the icon.
    SoundManager::SoundToggled(true);
    EXPECT_EQ(icon->sprite, on);
    view->OnSoundClick();  // muted before: now unmuted
    EXPECT_FALSE(SoundManager::GetIsSoundsMuted());
    EXPECT_EQ(icon->sprite, on);
}

}  // namespace
}  // namespace tess::test
