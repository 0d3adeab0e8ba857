#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/RecordingAudio.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

using Kind = AudioRecord::Kind;

class RecordingAudioTest : public EngineFixture {
protected:
    RecordingAudioTest() {
        auto owned = std::make_unique<RecordingAudio>();
        audio = owned.get();
        AudioBackend::Install(std::move(owned));
    }
    ~RecordingAudioTest() override { AudioBackend::Install(nullptr); }

    RecordingAudio* audio;
};

TEST_F(RecordingAudioTest, StampsEventsWithGameTime) {
    ClipHandle click = audio->LoadClip("/somewhere/button_click.wav");
    EXPECT_EQ(audio->LoadClip("/somewhere/button_click.wav"), click);
    Step(30);
    audio->PlayOneShot(click, 0.25f);
    audio->PlayOneShot(nullptr, 1.0f);
    audio->SetClock([] { return 42.0; });
    audio->PlayOneShot(click, 1.0f);

    const auto shots = audio->OneShots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].clip, "button_click");
    EXPECT_DOUBLE_EQ(shots[0].time, 0.5);
    EXPECT_FLOAT_EQ(shots[0].volume, 0.25f);
    EXPECT_DOUBLE_EQ(shots[1].time, 42.0);
}

TEST_F(RecordingAudioTest, InstallingNothingRestoresTheSilentBackend) {
    AudioBackend::Install(nullptr);
    AudioBackend& current = AudioBackend::Current();
    EXPECT_EQ(dynamic_cast<RecordingAudio*>(&current), nullptr);
    EXPECT_NE(dynamic_cast<NullAudio*>(&current), nullptr);
}

class AudioSourceTest : public RecordingAudioTest {
protected:
    AudioSource* MakeSource(const std::string& clipName, float volume) {
        auto* source = engine.CreateObject(clipName)->AddComponent<AudioSource>();
        source->clip = audio->LoadClip(clipName + ".wav");
        source->loop = true;
        source->SetVolume(volume);
        return source;
    }
};

TEST_F(AudioSourceTest, SettingsApplyWhilePlayingAndAreKeptWhileStopped) {
    AudioSource* music = MakeSource("music_loop", 0.6f);
    music->SetMute(true);
    EXPECT_TRUE(audio->Records().empty()) << "nothing reaches the device before Play";
    music->Play();
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(audio->MusicClip()->name, "music_loop");
    EXPECT_TRUE(audio->MusicLooping());
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.6f);
    EXPECT_TRUE(audio->MusicMuted());
    EXPECT_FALSE(audio->MusicAudible());
    music->SetMute(false);
    music->SetVolume(0.3f);
    EXPECT_TRUE(audio->MusicAudible());
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.3f);
    music->Stop();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(audio->Records().back().kind, Kind::MusicStopped);
}

TEST_F(AudioSourceTest, TheLastSourceToPlayHoldsTheMusicVoice) {
    AudioSource* first = MakeSource("first", 0.5f);
    AudioSource* second = MakeSource("second", 0.8f);
    first->Play();
    second->Play();
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
    first->SetVolume(0.1f);
    first->SetMute(true);
    first->Stop();
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.8f);
    EXPECT_FALSE(audio->MusicMuted());
    EXPECT_TRUE(audio->IsMusicPlaying());

    engine.Destroy(&second->gameObject());
    Step();
    EXPECT_FALSE(audio->IsMusicPlaying()) << "a destroyed source takes its music with it";
}

}  // namespace
}  // namespace tess::test
