/*
 * Checks how two mute flags and two volumes are read, stored and applied. SoundEngine and
 * SoundManager both work on the same preference keys, so several tests write through one and read
 * through the other. The settings hold without a manager; once MakeManager has made one, the
 * change calls also act on the running music and on the registered effect sources. Prefs() shows
 * what was stored, while audio shows what reached the backend.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "SoundFixture.h"
#include "audio/SoundEngine.h"
#include "platform/io/SqlitePreferencesStore.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

class SoundSettingsTest : public SoundFixture {};

// No manager exists until MakeManager runs, so the checks before it cover reads with nothing
// stored and no source to ask.
TEST_F(SoundSettingsTest, FirstLaunchDefaults) {
    EXPECT_FALSE(SoundEngine::IsSoundsMuted());
    EXPECT_FALSE(SoundEngine::IsMusicMuted());
    EXPECT_FLOAT_EQ(SoundEngine::SoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(SoundEngine::MusicVolume(), 1.0f);
    EXPECT_FALSE(SoundManager::GetIsSoundsMuted());
    EXPECT_FALSE(SoundManager::GetIsMusicMuted());
    EXPECT_FLOAT_EQ(SoundManager::GetSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(SoundManager::GetMusicVolume(), 1.0f) << "no manager: nothing else to fall back on";
    // With no MusicVolume key, SoundManager now falls back on the source's 0.6, while SoundEngine
    // has no such fallback and stays at 1.0.
    MakeManager({}, 0.6f);
    EXPECT_FLOAT_EQ(SoundManager::GetMusicVolume(), 0.6f) << "the music source's own volume";
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.6f);
    EXPECT_TRUE(audio->MusicAudible());
    EXPECT_FLOAT_EQ(SoundEngine::MusicVolume(), 1.0f);
    EXPECT_FALSE(Prefs().HasKey("MusicVolume")) << "reading stores nothing";
}

TEST_F(SoundSettingsTest, OnlyAStoredOneMeansMuted) {
    struct Case {
        int stored;
        bool muted;
    };
    // The flag is compared with 1 instead of being tested for non-zero, so 2 and -1 both read as
    // not muted.
    for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.stored);
        Prefs().SetInt("IsSoundsMuted", c.stored);
        Prefs().SetInt("IsMusicMuted", c.stored);
        EXPECT_EQ(SoundManager::GetIsSoundsMuted(), c.muted);
        EXPECT_EQ(SoundManager::GetIsMusicMuted(), c.muted);
        EXPECT_EQ(SoundEngine::IsSoundsMuted(), c.muted);
    }
}

TEST_F(SoundSettingsTest, FlagsAreStoredAsOneOrZero) {
    SoundManager::SetIsSoundsMuted(true);
    SoundEngine::SetIsMusicMuted(true);
    // The default -5 is a value neither setter writes, so a missing key cannot pass for a stored 0
    // or 1.
    EXPECT_EQ(Prefs().GetInt("IsSoundsMuted", -5), 1);
    EXPECT_EQ(Prefs().GetInt("IsMusicMuted", -5), 1);
    SoundEngine::SetIsSoundsMuted(false);
    SoundManager::SetIsMusicMuted(false);
    EXPECT_EQ(Prefs().GetInt("IsSoundsMuted", -5), 0);
    EXPECT_EQ(Prefs().GetInt("IsMusicMuted", -5), 0);
}

TEST_F(SoundSettingsTest, SettingsSurviveARestart) {
    TempFolder folder;
    const fs::path file = folder / "preferences.db";

    PreferencesStore::Install(SqlitePreferencesStore::Open(file));
    SoundManager::SoundToggled(true);
    SoundManager::MusicVolumeChanged(0.25f);
    SoundManager::SoundVolumeChanged(0.5f);
    // Takes the file store out, so that what is read after the second Open has to come from the
    // file and not from memory.
    PreferencesStore::Install(nullptr);
    EXPECT_FALSE(SoundManager::GetIsSoundsMuted()) << "a fresh store knows nothing";

    PreferencesStore::Install(SqlitePreferencesStore::Open(file));
    EXPECT_TRUE(SoundManager::GetIsSoundsMuted());
    EXPECT_FALSE(SoundManager::GetIsMusicMuted());
    EXPECT_FLOAT_EQ(SoundEngine::MusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(SoundManager::GetSoundVolume(), 0.5f);
    PreferencesStore::Install(nullptr);
}

TEST_F(SoundSettingsTest, MusicChangesReachTheRunningTrackAtOnce) {
    MakeManager({}, 0.6f);
    ASSERT_TRUE(audio->IsMusicPlaying());
    // No Step follows the call: storing the value and passing it to the backend both happen before
    // it returns.
    SoundManager::MusicVolumeChanged(0.3f);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("MusicVolume"), 0.3f);
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.3f);

    SoundManager::MusicToggled(true);
    EXPECT_EQ(Prefs().GetInt("IsMusicMuted"), 1);
    EXPECT_FALSE(audio->MusicAudible());
    EXPECT_TRUE(audio->IsMusicPlaying()) << "muted, not stopped";
    SoundManager::MusicToggled(false);
    EXPECT_TRUE(audio->MusicAudible());
    // Mute and volume are kept apart, so unmuting brings back 0.3 and not the 0.6 the source
    // started with.
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.3f);
}

TEST_F(SoundSettingsTest, EffectSettingsReachRegisteredSources) {
    SoundManager* manager = MakeManager({});
    auto* extra = engine.CreateObject("loop")->AddComponent<AudioSource>();
    // Puts the source on the list that the effect settings are applied to; the music source is
    // reached separately.
    manager->soundSources.push_back(extra);
    SoundManager::SoundToggled(true);
    SoundManager::SoundVolumeChanged(0.4f);
    EXPECT_TRUE(extra->Mute());
    EXPECT_FLOAT_EQ(extra->Volume(), 0.4f);
    EXPECT_FALSE(manager->musicSource->Mute()) << "effects settings leave the music alone";
    EXPECT_TRUE(SoundManager::GetIsSoundsMuted());
    EXPECT_FLOAT_EQ(SoundManager::GetSoundVolume(), 0.4f);

    // The entry is left in soundSources on purpose, so the next toggle meets a source whose object
    // is gone.
    engine.Destroy(&extra->gameObject());
    Step();
    SoundManager::SoundToggled(false);  // a destroyed source is skipped
    EXPECT_FALSE(SoundManager::GetIsSoundsMuted());
}

TEST_F(SoundSettingsTest, ChangesWithoutAManagerAreStillStored) {
    SoundManager::MusicToggled(true);
    SoundManager::MusicVolumeChanged(0.7f);
    SoundManager::SoundToggled(true);
    EXPECT_TRUE(SoundManager::GetIsMusicMuted());
    EXPECT_FLOAT_EQ(SoundManager::GetMusicVolume(), 0.7f);
    EXPECT_TRUE(SoundManager::GetIsSoundsMuted());
    EXPECT_TRUE(audio->Records().empty());
}

}  // namespace
}  // namespace tess::test
