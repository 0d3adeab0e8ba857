#pragma once

#include <vector>

#include "audio/SoundConfig.h"
#include "audio/SoundEvent.h"
#include "platform/core/Singleton.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"

namespace tess {

// Plays the music and the game's sound effects. Game code raises a SoundEvent; the table entry for it
// picks one of its clips and plays it after the clip's delay, as often as its repeat says. Effects are
// one-shots; the music plays on the AudioSource of the manager's own object. The settings operations
// (mute flags, volumes) persist through the preferences store and work without a manager too.
class SoundManager : public Singleton<SoundManager> {
public:
    // Configured by the scene.
    std::vector<SoundConfig> soundConfigs;
    AudioSource* musicSource = nullptr;  // the AudioSource on this object, taken when created
    ClipHandle background;               // the music
    // Long-lived effect sources the settings and StopAllSounds act on; nothing registers one yet.
    std::vector<Handle<AudioSource>> soundSources;
    std::vector<Handle<AudioSource>> loopedSoundSources;

    void Awake() override;

    // Does nothing without a manager in the loaded scenes.
    static void PlaySound(SoundEvent soundEvent);
    static void StopAllSounds();
    static void StopLooped();

    static bool GetIsSoundsMuted();
    static void SetIsSoundsMuted(bool value);
    static bool GetIsMusicMuted();
    static void SetIsMusicMuted(bool value);
    static float GetSoundVolume();
    // Defaults to the music source's own volume (1 without a manager).
    static float GetMusicVolume();

    // Apply to the sources at once and store the new value.
    static void SoundToggled(bool value);
    static void MusicToggled(bool value);
    static void SoundVolumeChanged(float value);
    static void MusicVolumeChanged(float value);

private:
    static void SetSoundVolume(float value);
    static void SetMusicVolume(float value);
    static float StoredMusicVolume(float fallback);

    void PlaySoundIfExistsConfig(SoundEvent soundEvent);
    Routine PlaySoundClipConfig(ClipConfig clipConfig);

    // Clip choice has its own generator: it must never shift the engine's sequence or the match's.
    Random clipChoice_;
};

}  // namespace tess
