/*
 * Keeps the player's mute flags and volumes in the preferences store, defaulting to unmuted and
 * full volume. Only the effects' mute flag is also cached: reading or setting it goes through
 * Remember, which stamps the value with the store's generation, and IsSoundsMutedCached reuses it
 * until that generation changes.
 */
#include "audio/SoundEngine.h"

#include <cstdint>

#include "platform/io/PreferencesStore.h"

namespace tess {

namespace {

// The effects' mute flag as of the store generation it was read from.
struct MuteCache {
    uint64_t generation = 0;
    bool valid = false;
    bool muted = false;
};

MuteCache& SoundsMuted() {
    static MuteCache cache;
    return cache;
}

bool Remember(bool muted) {
    SoundsMuted() = {PreferencesStore::Generation(), true, muted};
    return muted;
}

}  // namespace

bool SoundEngine::IsSoundsMuted() {
    // Only a stored 1 counts as muted; a missing key or another number reads as unmuted.
    return Remember(PreferencesStore::Current().GetInt(IsSoundsMutedKey, 0) == 1);
}

void SoundEngine::SetIsSoundsMuted(bool value) {
    PreferencesStore::Current().SetInt(IsSoundsMutedKey, value ? 1 : 0);
    // Has to follow SetInt, so that the stamp is the generation after the write.
    Remember(value);
}

bool SoundEngine::IsSoundsMutedCached() {
    const MuteCache& cache = SoundsMuted();
    if (cache.valid && cache.generation == PreferencesStore::Generation()) return cache.muted;
    return IsSoundsMuted();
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
