#pragma once

#include <string_view>

#include "platform/core/Behaviour.h"

namespace tess {

// The player's four sound settings as stored in the preferences. Static only: the values live in the
// store and survive restarts. Unlike SoundManager, the music volume reads 1 when nothing is stored.
class SoundEngine : public Behaviour {
public:
    static constexpr std::string_view IsSoundsMutedKey = "IsSoundsMuted";
    static constexpr std::string_view IsMusicMutedKey = "IsMusicMuted";
    static constexpr std::string_view SoundVolumeKey = "SoundVolume";
    static constexpr std::string_view MusicVolumeKey = "MusicVolume";

    // Flags are stored as 1 or 0; only a stored 1 counts as muted.
    static bool IsSoundsMuted();
    static void SetIsSoundsMuted(bool value);
    // The effects' mute flag as last read or set here, for the play path: it is read again only when
    // the store is replaced, not on every sound. The settings operations above always read the store.
    static bool IsSoundsMutedCached();
    static bool IsMusicMuted();
    static void SetIsMusicMuted(bool value);
    static float SoundVolume();
    static void SetSoundVolume(float value);
    static float MusicVolume();
    static void SetMusicVolume(float value);
};

}  // namespace tess
