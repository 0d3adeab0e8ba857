/*
 * Drives SoundManager through its static calls and checks what reaches the recording audio: which
 * clip, when, how loud and whether at all. Raising an event starts a routine on the manager, and
 * stepping the engine carries it through delay and repeats, so tests raise, step and then look.
 * Mute and volume live in the global preferences store, which a test fills before it makes the
 * manager if the starting values matter. The engine advances a sixtieth of a second per step.
 */
#include <gtest/gtest.h>

#include <set>

#include "SoundFixture.h"
#include "audio/Sound.h"
#include "audio/SoundEngine.h"
#include "platform/io/MemoryPreferencesStore.h"

namespace tess::test {
namespace {

using E = SoundEvent;

SoundConfig Entry(E soundEvent, std::vector<ClipConfig> clips) {
    SoundConfig c;
    c.soundEvent = soundEvent;
    c.clips = std::move(clips);
    return c;
}

class SoundManagerTest : public SoundFixture {};

// Counts reads of the effects' mute flag.
class CountingStore : public PreferencesStore {
public:
    int muteReads = 0;
    int GetInt(std::string_view key, int def) override {
        // Only the effects' mute key is counted; everything is passed on, so the store otherwise
        // behaves like the in-memory one.
        if (key == SoundEngine::IsSoundsMutedKey) ++muteReads;
        return inner_.GetInt(key, def);
    }
    void SetInt(std::string_view key, int value) override { inner_.SetInt(key, value); }
    float GetFloat(std::string_view key, float def) override { return inner_.GetFloat(key, def); }
    void SetFloat(std::string_view key, float value) override { inner_.SetFloat(key, value); }
    std::string GetString(std::string_view key, std::string_view def) override { return inner_.GetString(key, def); }
    void SetString(std::string_view key, std::string_view value) override { inner_.SetString(key, value); }
    bool HasKey(std::string_view key) override { return inner_.HasKey(key); }
    void DeleteKey(std::string_view key) override { inner_.DeleteKey(key); }
    void DeleteAll() override { inner_.DeleteAll(); }

private:
    MemoryPreferencesStore inner_;
};

TEST_F(SoundManagerTest, SoundsReadTheMuteFlagOnceAndFollowEveryChange) {
    auto owned = std::make_unique<CountingStore>();
    // Stays usable after ownership moves to Install, but only until the next store is installed
    // further down.
    CountingStore* store = owned.get();
    store->SetInt("IsSoundsMuted", 1);
    PreferencesStore::Install(std::move(owned));
    MakeManager({Entry(E::ButtonClick, {Clip("click")})});

    auto play = [&](int times) {
        // Old records are dropped so that the result counts this call's sounds alone. The step
        // gives sounds without a delay their turn to play.
        audio->Clear();
        for (int i = 0; i < times; ++i) SoundManager::PlaySound(E::ButtonClick);
        Step();
        return audio->OneShots().size();
    };
    EXPECT_EQ(play(5), 0u) << "the stored flag holds from the first sound on";
    SoundManager::SoundToggled(false);
    // Read after the toggle, so that any read the toggle itself causes is not charged to the
    // thirty sounds.
    const int reads = store->muteReads;
    EXPECT_EQ(play(30), 30u);
    EXPECT_EQ(store->muteReads, reads) << "no store read per sound";
    // Muting through the manager and unmuting through SoundEngine must both reach the remembered
    // flag, or the next count would be wrong.
    SoundManager::SetIsSoundsMuted(true);
    EXPECT_EQ(play(3), 0u);
    SoundEngine::SetIsSoundsMuted(false);
    EXPECT_EQ(play(3), 3u);

    // A new store (tests, a replay's sandbox) is read afresh.
    auto muted = std::make_unique<MemoryPreferencesStore>();
    muted->SetInt("IsSoundsMuted", 1);
    PreferencesStore::Install(std::move(muted));
    EXPECT_EQ(play(3), 0u);
}

TEST_F(SoundManagerTest, CreatingTheManagerStartsTheMusicFromTheStoredSettings) {
    // Stored before the manager exists because creating it starts the music. The stored 0.35 must
    // win over the source's own 0.8.
    Prefs().SetFloat("MusicVolume", 0.35f);
    Prefs().SetInt("IsMusicMuted", 1);
    SoundManager* manager = MakeManager({}, 0.8f);
    ASSERT_NE(manager->musicSource, nullptr);
    EXPECT_EQ(manager->musicSource, manager->gameObject().GetComponent<AudioSource>());
    EXPECT_TRUE(manager->musicSource->IsPlaying());
    ASSERT_NE(audio->MusicClip(), nullptr);
    EXPECT_EQ(audio->MusicClip()->name, "music_loop");
    EXPECT_TRUE(audio->MusicLooping());
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.35f);
    EXPECT_TRUE(audio->MusicMuted());
}

TEST_F(SoundManagerTest, OnlyTheFirstEntryForAnEventCounts) {
    MakeManager({
        Entry(E::Score, {}),  // empty: Score plays nothing, the later entry is never reached
        Entry(E::ButtonClick, {Clip("first")}),
        Entry(E::ButtonClick, {Clip("second")}),
        Entry(E::Score, {Clip("score")}),
    });
    for (int i = 0; i < 20; ++i) SoundManager::PlaySound(E::ButtonClick);
    SoundManager::PlaySound(E::Score);
    SoundManager::PlaySound(E::GameOver);  // no entry
    Step();
    // Twenty plays of one clip also show that the two ButtonClick entries are not pooled into one
    // random choice.
    EXPECT_EQ(PlayedClips(), std::vector<std::string>(20, "first"));
}

TEST_F(SoundManagerTest, DelayRepeatAndIntervalAreGameSeconds) {
    // The delay of 0.5 plus three intervals of 0.2 makes 1.1 seconds, or 66 frames from the raise.
    // After 65 the routine is still waiting out its last interval, and one more ends it. The plays
    // themselves come 0.5, 0.7 and 0.9 seconds after the raise.
    SoundManager* manager = MakeManager({Entry(E::TimeLeft, {Clip("beep", 0.5f, 3, 0.2f)})});
    Step(6);  // the event comes at t = 0.1
    SoundManager::PlaySound(E::TimeLeft);
    EXPECT_TRUE(audio->OneShots().empty()) << "nothing before the delay";
    Step(65);  // to t = 1.1 - 1 frame
    EXPECT_EQ(manager->RunningRoutineCount(), 1u);
    Step();
    EXPECT_EQ(manager->RunningRoutineCount(), 0u) << "ends one interval after the last play";

    const auto shots = audio->OneShots();
    ASSERT_EQ(shots.size(), 3u);
    const double raised = 0.1;
    EXPECT_NEAR(shots[0].time - raised, 0.5, 1e-9);
    EXPECT_NEAR(shots[1].time - raised, 0.7, 1e-9);
    EXPECT_NEAR(shots[2].time - raised, 0.9, 1e-9);
}

TEST_F(SoundManagerTest, ARepeatCountBelowOnePlaysNothing) {
    for (int count : {0, -2}) {
        SCOPED_TRACE(count);
        SoundManager::ResetInstance();
        SoundManager* manager = MakeManager({Entry(E::TrashUsed, {Clip("trash", 0.25f, count)})});
        SoundManager::PlaySound(E::TrashUsed);
        EXPECT_EQ(manager->RunningRoutineCount(), 1u);
        // Fifteen frames are exactly the 0.25 second delay.
        Step(15);
        EXPECT_EQ(manager->RunningRoutineCount(), 0u) << "the delay passes, then it ends";
        EXPECT_TRUE(audio->OneShots().empty());
        // The next round makes its own manager, so this one is destroyed and a step taken to let
        // the removal happen first.
        engine.Destroy(&manager->gameObject());
        Step();
    }
}

TEST_F(SoundManagerTest, VolumeIsTheClipsTimesTheEffectVolumeReadAtEachPlay) {
    Prefs().SetFloat("SoundVolume", 0.5f);
    // Two plays half a second, or 30 frames, apart: 0.8 * 0.5 gives 0.4 for the first, and 0.8 *
    // 0.25 gives 0.2 after the change.
    MakeManager({Entry(E::ItemAppeared, {Clip("pop", 0, 2, 0.5f, 0.8f)})});
    SoundManager::PlaySound(E::ItemAppeared);
    Step();
    SoundManager::SoundVolumeChanged(0.25f);  // between the two plays
    Step(30);
    const auto shots = audio->OneShots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_FLOAT_EQ(shots[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(shots[1].volume, 0.2f);
}

TEST_F(SoundManagerTest, MutedEffectsScheduleNothingAndKeepTheMusic) {
    SoundManager* manager = MakeManager({Entry(E::ButtonClick, {Clip("click", 0.5f)})});
    SoundManager::PlaySound(E::ButtonClick);  // scheduled before muting: still plays
    SoundManager::SoundToggled(true);
    SoundManager::PlaySound(E::ButtonClick);
    // The one routine belongs to the raise before muting; the muted raise started none.
    EXPECT_EQ(manager->RunningRoutineCount(), 1u);
    Step(60);
    EXPECT_EQ(PlayedClips(), std::vector<std::string>{"click"});
    EXPECT_TRUE(audio->MusicAudible());
}

TEST_F(SoundManagerTest, EachRaiseDrawsItsOwnClipWithoutTouchingTheEngineGenerator) {
    MakeManager({Entry(E::ItemSelected, {Clip("a"), Clip("b"), Clip("c")})});
    // Two generators with the same seed stay in step only if both have drawn equally often. The
    // equal next numbers at the end show that sixty random clip choices took nothing from the
    // engine's generator, which would otherwise shift later game randomness.
    Random reference{1234};  // the fixture engine's seed: its generator must be where it started
    for (int i = 0; i < 60; ++i) SoundManager::PlaySound(E::ItemSelected);
    EXPECT_EQ(engine.FindObjectOfType<SoundManager>()->RunningRoutineCount(), 60u);
    Step();
    const auto played = PlayedClips();
    EXPECT_EQ(played.size(), 60u);
    // With equal chances, sixty draws miss one of the three clips less than once in a billion
    // runs.
    EXPECT_EQ(std::set<std::string>(played.begin(), played.end()), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(engine.Rand().NextU32(), reference.NextU32());
}

TEST_F(SoundManagerTest, WithoutAManagerNothingHappens) {
    SoundManager::PlaySound(E::GameStart);
    SoundManager::StopAllSounds();
    SoundManager::StopLooped();
    Step();
    // Checks every kind of record, not just one-shots, so a stray music call would show up too.
    EXPECT_TRUE(audio->Records().empty());
}

TEST_F(SoundManagerTest, DestroyingTheManagerEndsItsSoundsAndMusic) {
    SoundManager* manager = MakeManager({Entry(E::GameOver, {Clip("over", 0.5f)})});
    SoundManager::PlaySound(E::GameOver);
    // The sound is still in its half-second delay here. Sixty steps go well past it, so a routine
    // that outlived its manager would be heard.
    engine.Destroy(&manager->gameObject());
    Step(60);
    EXPECT_TRUE(audio->OneShots().empty());
    EXPECT_FALSE(audio->IsMusicPlaying());
    SoundManager::PlaySound(E::GameOver);  // the cached instance is gone
    Step();
    EXPECT_TRUE(audio->OneShots().empty());
}

TEST_F(SoundManagerTest, StopAllSoundsStopsTheRegisteredSources) {
    SoundManager* manager = MakeManager({});
    auto* looped = engine.CreateObject("looped")->AddComponent<AudioSource>();
    looped->clip = audio->LoadClip("rain.wav");
    looped->Play();
    // Registered only as a looped source. The two lists are stopped by separate calls, so
    // StopAllSounds leaves it playing and StopLooped ends it.
    manager->loopedSoundSources.push_back(looped);
    SoundManager::StopAllSounds();
    EXPECT_TRUE(looped->IsPlaying()) << "not in soundSources";
    SoundManager::StopLooped();
    EXPECT_FALSE(looped->IsPlaying());
}

TEST(SoundTest, TextFormNamesTheClip) {
    Sound sound;
    // Name and path differ on purpose in form, so the expected text shows that the name is used.
    sound.clip = std::make_shared<const AudioClip>(AudioClip{"score_2", "x/score_2.wav", 0.5});
    EXPECT_EQ(sound.ToString(), "[Sound] score_2");
}

}  // namespace
}  // namespace tess::test
