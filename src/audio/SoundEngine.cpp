#include "audio/SoundEngine.h"

#include "platform/io/PreferencesStore.h"

namespace tess {

bool SoundEngine::IsSoundsMuted() {
    return PreferencesStore::Current().GetInt(IsSoundsMutedKey, 0) == 1;
}

void SoundEngine::SetIsSoundsMuted(bool value) {
    PreferencesStore::Current().SetInt(IsSoundsMutedKey, value ? 1 : 0);
}

bool SoundEngine::IsMusicMuted() {
    return PreferencesStore::Current().GetInt(IsMusicMutedKey, 0) == 1;
}

void SoundEngine::SetIsMusicMuted(bool value) {
    PreferencesStore::Current().SetInt(IsMusicMutedKey, value ? 1 : 0);
}

float SoundEngine::SoundVolume() {
    return PreferencesStore::Current().GetFloat(SoundVolumeKey, 1.0f);
}

void SoundEngine::SetSoundVolume(float value) {
    PreferencesStore::Current().SetFloat(SoundVolumeKey, value);
}

float SoundEngine::MusicVolume() {
    return PreferencesStore::Current().GetFloat(MusicVolumeKey, 1.0f);
}

void SoundEngine::SetMusicVolume(float value) {
    PreferencesStore::Current().SetFloat(MusicVolumeKey, value);
}

}  // namespace tess
