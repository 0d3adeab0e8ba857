/*
 * Runs the SDL mixer backend against real files in a temporary folder and reads back what it
 * reports: clip lengths, the number of sounding effects, the music volume and the captured log.
 * The fixture writes a one-second tone and opens the device before each of its tests, and the
 * tests then load clips by path and play them. Only one device may be open at a time, so each test
 * has to give its own back. The fallback test at the end stands outside the fixture because it
 * needs opening the device to fail.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/NullAudio.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/core/Log.h"
#include "platform/io/AssetPaths.h"
#include "support/TempFolder.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

// Writes the low bytes of the value, least significant first, whatever the byte order of the host:
// 22050 (0x5622) in four bytes goes out as 22 56 00 00.
void Put(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A mono 16-bit PCM sine tone.
void WriteWav(const fs::path& path, double seconds, int rate = 22050) {
    // Truncates to whole frames: 0.25 s at 22050 gives 5512, which is still well inside the
    // tolerances used below.
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 more header bytes plus two bytes a frame,
    // so 44136 for one second at the default rate.
    Put(out, 36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    Put(out, 16, 4);
    Put(out, 1, 2);  // PCM
    Put(out, 1, 2);  // mono
    Put(out, uint32_t(rate), 4);
    // Bytes per second, then bytes per frame, then bits per sample; all three must agree with the
    // mono 16-bit samples written below.
    Put(out, uint32_t(rate) * 2, 4);
    Put(out, 2, 2);
    Put(out, 16, 2);
    out.write("data", 4);
    Put(out, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
        Put(out, uint16_t(int16_t(8000 * std::sin(2 * 3.14159265 * 440 * i / rate))), 2);
}

class SdlMixerAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before Open. Without overwriting, a driver already chosen in the environment
        // stays in force.
        setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
        tone = dir / "tone.wav";
        WriteWav(tone, 1.0);
        audio = SdlMixerAudio::Open();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the pointer
        // without checking it.
        ASSERT_NE(audio, nullptr) << "the dummy audio driver should always open";
    }
    // Closes the device while the log capture and the folder still exist.
    void TearDown() override { audio.reset(); }

    LogCapture log;
    test::TempFolder folder;
    // Has to stay below folder, because members are initialised in the order they are declared.
    const fs::path& dir = folder.Path();
    fs::path tone;
    std::unique_ptr<SdlMixerAudio> audio;
};

TEST_F(SdlMixerAudioTest, LoadsAClipOnceAndKnowsItsLength) {
    ClipHandle clip = audio->LoadClip(tone.string());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "tone");
    EXPECT_NEAR(clip->length, 1.0, 0.01);  // resampled to the device rate, same duration
    // Handles are compared, not contents: a second request for the same path must give back the
    // very same clip.
    EXPECT_EQ(audio->LoadClip(tone.string()), clip);
    EXPECT_FALSE(log.ContainsError(""));
}

TEST_F(SdlMixerAudioTest, OneShotsTakeFreeChannelsThenCutTheOldest) {
    ClipHandle clip = audio->LoadClip(tone.string());
    // Nothing waits between the plays, so the one-second tones overlap and each still holds its
    // channel when the next begins.
    audio->PlayOneShot(clip, 0.5f);
    EXPECT_EQ(audio->PlayingEffectCount(), 1);
    // Past the initial channels more are allocated, up to the cap; beyond it the count stays there.
    for (int i = 0; i < SdlMixerAudio::MaxEffectChannels + 5; ++i) audio->PlayOneShot(clip, 1.0f);
    EXPECT_EQ(audio->PlayingEffectCount(), SdlMixerAudio::MaxEffectChannels);
    EXPECT_FALSE(audio->IsMusicPlaying()) << "effects never take the music channel";
    EXPECT_FALSE(log.ContainsError(""));
}

TEST_F(SdlMixerAudioTest, MusicVolumeAndMuteApplyToTheRunningTrack) {
    ClipHandle clip = audio->LoadClip(tone.string());
    // Set before any track runs, so the volume has to be remembered and applied when the music
    // starts.
    audio->SetMusicVolume(0.5f);
    audio->PlayMusic(clip, /*loop=*/true);
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_FLOAT_EQ(audio->MusicOutputVolume(), 0.5f);
    audio->SetMusicMuted(true);
    EXPECT_FLOAT_EQ(audio->MusicOutputVolume(), 0.0f);
    EXPECT_TRUE(audio->IsMusicPlaying()) << "muted music keeps its place";
    // Unmuting brings back 0.5, so muting must not overwrite the volume that was set.
    audio->SetMusicMuted(false);
    EXPECT_FLOAT_EQ(audio->MusicOutputVolume(), 0.5f);
    // Volumes above the range are clamped: 2.0 comes out as 1.0.
    audio->SetMusicVolume(2.0f);
    EXPECT_FLOAT_EQ(audio->MusicOutputVolume(), 1.0f);
    EXPECT_EQ(audio->PlayingEffectCount(), 0);
    audio->StopMusic();
    EXPECT_FALSE(audio->IsMusicPlaying());
}

// The browser page carries its clips as Ogg Vorbis: a clip asked for as name.wav that is not there
// is played from name.ogg beside it, under the name it was asked for.
TEST_F(SdlMixerAudioTest, AClipMissingAsWaveIsTakenFromItsVorbisTwin) {
    const char* source = std::getenv("TESS_SOURCE_DIR");
    // Stops here when the variable is not set, before a path is built from a null pointer.
    ASSERT_NE(source, nullptr);
    fs::copy_file(fs::path(source) / "tests/platform/audio/data/tone.ogg", dir / "chime.ogg");
    const std::string asked = (dir / "chime.wav").string();
    ClipHandle clip = audio->LoadClip(asked);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "chime");
    // The clip keeps the path that was asked for, not that of the Ogg file it was decoded from.
    EXPECT_EQ(clip->path, asked);
    EXPECT_NEAR(clip->length, 1.0, 0.02);  // the fixture: one second of a 440 Hz tone
    EXPECT_EQ(audio->LoadClip(asked), clip);
    audio->PlayOneShot(clip, 1.0f);
    EXPECT_EQ(audio->PlayingEffectCount(), 1);
    EXPECT_FALSE(log.ContainsError(""));
    // A wave file that is there is the one played, whatever lies beside it.
    WriteWav(dir / "both.wav", 0.25);
    fs::copy_file(dir / "chime.ogg", dir / "both.ogg");
    // The length tells which file was used: 0.25 s for the wave, about 1 s for the Ogg beside it.
    ClipHandle both = audio->LoadClip((dir / "both.wav").string());
    ASSERT_NE(both, nullptr);
    EXPECT_NEAR(both->length, 0.25, 0.01);
}

TEST_F(SdlMixerAudioTest, UnloadableFilesAreReportedOnceAndPlayNothing) {
    const fs::path garbage = dir / "garbage.wav";
    std::ofstream(garbage) << "this is not a wave file";
    // Two ways to fail: a file that does not exist and one whose content is not audio.
    for (const fs::path& path : {dir / "missing.wav", garbage}) {
        SCOPED_TRACE(path.string());
        log.Clear();
        EXPECT_EQ(audio->LoadClip(path.string()), nullptr);
        EXPECT_TRUE(log.ContainsError(path.string()));
        // A clip described elsewhere (by the silent backend) for the same file.
        NullAudio silent;
        ClipHandle foreign = silent.LoadClip(path.string());
        // Cleared again so that the last check of the round sees only what the two plays log.
        log.Clear();
        audio->PlayOneShot(foreign, 1.0f);
        audio->PlayMusic(foreign, true);
        EXPECT_EQ(audio->PlayingEffectCount(), 0);
        EXPECT_FALSE(audio->IsMusicPlaying());
        EXPECT_FALSE(log.ContainsError("")) << "reported once, not on every play";
    }
    // A null clip is accepted and takes no channel.
    audio->PlayOneShot(nullptr, 1.0f);
    EXPECT_EQ(audio->PlayingEffectCount(), 0);
}

TEST_F(SdlMixerAudioTest, PlaysClipsDescribedByAnotherBackend) {
    NullAudio silent;
    // This backend never had a LoadClip call for the tone, so playing cannot depend on one having
    // been made.
    audio->PlayOneShot(silent.LoadClip(tone.string()), 1.0f);
    EXPECT_EQ(audio->PlayingEffectCount(), 1);
}

TEST_F(SdlMixerAudioTest, OnlyOneDeviceAtATime) {
    EXPECT_EQ(SdlMixerAudio::Open(), nullptr);
    EXPECT_TRUE(log.ContainsError("already open"));
    // Dropping the fixture's device makes room for another; the one opened next is closed again at
    // the end of its statement.
    audio.reset();
    EXPECT_NE(SdlMixerAudio::Open(), nullptr);
}

TEST_F(SdlMixerAudioTest, GameClipsDecode) {
    const fs::path audioDir = AssetPaths::AudioDir();
    if (!fs::is_directory(audioDir)) GTEST_SKIP() << "no generated sounds at " << audioDir;
    int loaded = 0;
    for (const auto& entry : fs::directory_iterator(audioDir)) {
        if (entry.path().extension() != ".wav") continue;
        SCOPED_TRACE(entry.path().string());
        ClipHandle clip = audio->LoadClip(entry.path().string());
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->length, 0.0);
        audio->PlayOneShot(clip, 1.0f);
        ++loaded;
    }
    // Keeps a folder without a single wave file from passing unnoticed.
    EXPECT_GT(loaded, 0);
    EXPECT_FALSE(log.ContainsError(""));
}

TEST(SdlMixerAudioFallbackTest, WithoutADeviceTheGameGetsTheSilentBackend) {
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string saved = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    LogCapture log;
    std::unique_ptr<AudioBackend> audio = SdlMixerAudio::OpenOrSilent();
    // Restored ahead of the assertions, since a fatal one returns at once and would leave the bad
    // driver name to later tests in the process.
    if (previous)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(dynamic_cast<NullAudio*>(audio.get()), nullptr);
    EXPECT_TRUE(log.ContainsError("audio device"));
    // The silent stand-in still answers like a device.
    audio->PlayMusic(audio->LoadClip("music_loop.wav"), true);
    EXPECT_TRUE(audio->IsMusicPlaying());
}

}  // namespace
}  // namespace tess
