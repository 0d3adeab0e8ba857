#include "audio/SoundManager.h"

#include <charconv>
#include <random>

#include "audio/SoundEngine.h"
#include "platform/audio/AudioBackend.h"
#include "platform/core/StdCompat.h"
#include "platform/io/PreferencesStore.h"

namespace tess {

namespace {
// Table times are floats; widened as they are written (0.2f waits 0.2 s, not 0.2000000030 s), so a
// wait ends in the frame the configured value names instead of one frame late.
double Seconds(float value) {
    char text[32];
    const auto end = ToChars(text, text + sizeof text, value).ptr;
    double seconds = value;
    FromChars(text, end, seconds);
    return seconds;
}

uint64_t FreshSeed() {
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device();
}
}  // namespace

void SoundManager::Awake() {
    clipChoice_.Seed(FreshSeed());
    musicSource = gameObject().GetComponent<AudioSource>();
    if (musicSource) {
        musicSource->clip = background;
        // This manager's own source, even if another manager is still the cached instance.
        musicSource->SetVolume(StoredMusicVolume(musicSource->Volume()));
        musicSource->SetMute(GetIsMusicMuted());
        musicSource->Play();
    }
    soundSources.clear();
    loopedSoundSources.clear();
}

void SoundManager::PlaySound(SoundEvent soundEvent) {
    if (SoundManager* manager = Instance()) manager->PlaySoundIfExistsConfig(soundEvent);
}

void SoundManager::PlaySoundIfExistsConfig(SoundEvent soundEvent) {
    // Sounds are many and the flag changes only through the settings: no store read per sound.
    if (SoundEngine::IsSoundsMutedCached()) return;
    for (const SoundConfig& config : soundConfigs) {
        if (config.soundEvent != soundEvent) continue;
        // Only the first entry for an event counts.
        if (config.clips.empty()) return;
        const auto index = clipChoice_.Below(static_cast<uint32_t>(config.clips.size()));
        StartCoroutine(PlaySoundClipConfig(config.clips[index]), "PlaySoundClipConfig");
        return;
    }
}

Routine SoundManager::PlaySoundClipConfig(ClipConfig clipConfig) {
    co_await WaitForSeconds(Seconds(clipConfig.delay));
    for (int played = 0; played < clipConfig.repeat.count; ++played) {
        // The effect volume is read per play, so a change reaches the repeats still to come.
        AudioBackend::Current().PlayOneShot(clipConfig.clip, GetSoundVolume() * clipConfig.volume);
        co_await WaitForSeconds(Seconds(clipConfig.repeat.interval));
    }
}

void SoundManager::StopAllSounds() {
    if (SoundManager* manager = Instance())
        for (auto& source : manager->soundSources)
            if (source) source->Stop();
}

void SoundManager::StopLooped() {
    if (SoundManager* manager = Instance())
        for (auto& source : manager->loopedSoundSources)
            if (source) source->Stop();
}

bool SoundManager::GetIsSoundsMuted() {
    return SoundEngine::IsSoundsMuted();
}

void SoundManager::SetIsSoundsMuted(bool value) {
    SoundEngine::SetIsSoundsMuted(value);
}

bool SoundManager::GetIsMusicMuted() {
    return SoundEngine::IsMusicMuted();
}

void SoundManager::SetIsMusicMuted(bool value) {
    SoundEngine::SetIsMusicMuted(value);
}

float SoundManager::GetSoundVolume() {
    return SoundEngine::SoundVolume();
}

void SoundManager::SetSoundVolume(float value) {
    SoundEngine::SetSoundVolume(value);
}

float SoundManager::StoredMusicVolume(float fallback) {
    return PreferencesStore::Current().GetFloat(SoundEngine::MusicVolumeKey, fallback);
}

float SoundManager::GetMusicVolume() {
    SoundManager* manager = Instance();
    return StoredMusicVolume(manager && manager->musicSource ? manager->musicSource->Volume() : 1.0f);
}

void SoundManager::SetMusicVolume(float value) {
    SoundEngine::SetMusicVolume(value);
}

void SoundManager::SoundToggled(bool value) {
    if (SoundManager* manager = Instance())
        for (auto& source : manager->soundSources)
            if (source) source->SetMute(value);
    SetIsSoundsMuted(value);
}

void SoundManager::MusicToggled(bool value) {
    if (SoundManager* manager = Instance(); manager && manager->musicSource)
        manager->musicSource->SetMute(value);
    SetIsMusicMuted(value);
}

void SoundManager::SoundVolumeChanged(float value) {
    if (SoundManager* manager = Instance())
        for (auto& source : manager->soundSources)
            if (source) source->SetVolume(value);
    SetSoundVolume(value);
}

void SoundManager::MusicVolumeChanged(float value) {
    SetMusicVolume(value);
    if (SoundManager* manager = Instance(); manager && manager->musicSource)
        manager->musicSource->SetVolume(GetMusicVolume());
}

}  // namespace tess
