/*
 * Tests the audio backends without a sound device. The fixture installs a RecordingAudio as the
 * process-wide backend, so what an AudioSource sends can be read back as records and music state.
 * There is one music voice, and a source's settings reach the backend only while that source holds
 * it. The hand-over tests at the end use the backends directly, without an engine.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudio.h"
#include "platform/audio/RecordingAudio.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

using Kind = AudioRecord::Kind;

class RecordingAudioTest : public EngineFixture {
protected:
    RecordingAudioTest() {
        auto owned = std::make_unique<RecordingAudio>();
        // The raw pointer is taken before ownership moves to AudioBackend. It stays valid until
        // another backend is installed.
        audio = owned.get();
        AudioBackend::Install(std::move(owned));
    }
    // A derived destructor runs before its base's, so the recorder is removed while the fixture's
    // engine still exists.
    ~RecordingAudioTest() override { AudioBackend::Install(nullptr); }

    RecordingAudio* audio;
};

TEST_F(RecordingAudioTest, StampsEventsWithGameTime) {
    ClipHandle click = audio->LoadClip("/somewhere/button_click.wav");
    // Loading the same path again returns the same handle.
    EXPECT_EQ(audio->LoadClip("/somewhere/button_click.wav"), click);
    Step(30);
    audio->PlayOneShot(click, 0.25f);
    // A null clip is ignored and leaves no record, which is why three plays give two shots.
    audio->PlayOneShot(nullptr, 1.0f);
    // A new clock affects only later records: the first shot keeps its 0.5 seconds, which are the
    // 30 steps at 1/60.
    audio->SetClock([] { return 42.0; });
    audio->PlayOneShot(click, 1.0f);

    const auto shots = audio->OneShots();
    ASSERT_EQ(shots.size(), 2u);
    // The recorded name is the file name without its folder and extension.
    EXPECT_EQ(shots[0].clip, "button_click");
    EXPECT_DOUBLE_EQ(shots[0].time, 0.5);
    EXPECT_FLOAT_EQ(shots[0].volume, 0.25f);
    EXPECT_DOUBLE_EQ(shots[1].time, 42.0);
}

// Current() returns a reference, so there has to be a backend even after a null install; NullAudio
// fills that place.
TEST_F(RecordingAudioTest, InstallingNothingRestoresTheSilentBackend) {
    AudioBackend::Install(nullptr);
    AudioBackend& current = AudioBackend::Current();
    EXPECT_EQ(dynamic_cast<RecordingAudio*>(&current), nullptr);
    EXPECT_NE(dynamic_cast<NullAudio*>(&current), nullptr);
}

class AudioSourceTest : public RecordingAudioTest {
protected:
    // Returns a looping source that has not started, so tests can change its settings before Play.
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
    // Set while stopped, the mute is kept by the source and reaches the backend with Play,
    // together with the clip, loop and volume.
    music->SetMute(true);
    EXPECT_TRUE(audio->Records().empty()) << "nothing reaches the device before Play";
    music->Play();
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(audio->MusicClip()->name, "music_loop");
    EXPECT_TRUE(audio->MusicLooping());
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.6f);
    EXPECT_TRUE(audio->MusicMuted());
    // Playing and audible are separate: a muted voice keeps running, so unmuting needs no new
    // Play.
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
    // The second Play took the voice over, so the first source stops playing without a Stop of its
    // own.
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
    // The first source no longer holds the voice, so none of these three calls may reach it: the
    // volume stays 0.8, the mute stays off and the music goes on.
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

namespace tess {
namespace {

// A window's first frame runs on the silent backend; the device that opens after it takes the music
// voice over as the game left it.
TEST(NullAudioHandOverTest, TheDeviceThatTakesOverPlaysTheMusicAsTheSilentBackendHeldIt) {
    struct Case {
        bool playing, loop, muted;
        float volume;
    };
    // In the last case nothing is playing, yet the volume of 0.1 and the mute still have to be
    // handed over.
    for (Case c :
         {Case{true, true, false, 0.4f}, Case{true, false, true, 0.8f}, Case{false, true, true, 0.1f}}) {
        NullAudio silent;
        const ClipHandle music = silent.LoadClip("assets/audio/music_loop.wav");
        silent.SetMusicVolume(c.volume);
        silent.SetMusicMuted(c.muted);
        if (c.playing) silent.PlayMusic(music, c.loop);
        RecordingAudio device;
        silent.HandOver(device);
        EXPECT_FLOAT_EQ(device.MusicVolume(), c.volume);
        EXPECT_EQ(device.MusicMuted(), c.muted);
        EXPECT_EQ(device.IsMusicPlaying(), c.playing);
        // The clip and the loop flag are given only through PlayMusic, so there is nothing to
        // compare when it was not called.
        if (c.playing) {
            ASSERT_NE(device.MusicClip(), nullptr);
            // Compared by path because each backend loads the clip for itself and the handles need
            // not be equal.
            EXPECT_EQ(device.MusicClip()->path, music->path);
            EXPECT_EQ(device.MusicLooping(), c.loop);
        }
    }
}

// The device that takes over decodes every clip the silent backend was asked for, there and then:
// the first play of an effect, in some frame of a match, then finds it ready.
TEST(NullAudioHandOverTest, TheDeviceThatTakesOverLoadsEveryClipAskedForSoFar) {
    // Notes each requested path, then lets NullAudio do the load so that the caller still gets a
    // handle.
    struct CountingDevice : NullAudio {
        std::vector<std::string> loaded;
        ClipHandle LoadClip(const std::string& path) override {
            loaded.push_back(path);
            return NullAudio::LoadClip(path);
        }
    };
    NullAudio silent;
    const std::vector<std::string> paths = {"assets/audio/tick.wav", "assets/audio/thud.wav",
                                            "assets/audio/chord.wav"};
    for (const std::string& path : paths) silent.LoadClip(path);
    silent.LoadClip(paths[0]);  // asked for twice, loaded once
    CountingDevice device;
    silent.HandOver(device);
    // Both lists are sorted because the order of loading is not part of the rule. A clip loaded
    // twice would still make the lists differ in length.
    std::vector<std::string> loaded = device.loaded;
    std::sort(loaded.begin(), loaded.end());
    std::vector<std::string> expected = paths;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(loaded, expected);
}

}  // namespace
}  // namespace tess
