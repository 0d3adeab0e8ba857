#pragma once

#include <cstdint>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace tess {

// A long-lived sound source on a scene object: the game's music. Sources share the backend's one music
// voice; the last source to Play holds it, and only the holder's volume and mute changes reach the
// output. Volume and mute are kept while stopped and apply when it plays.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    ClipHandle clip;
    bool loop = false;

    float Volume() const { return volume_; }
    void SetVolume(float volume);
    bool Mute() const { return mute_; }
    void SetMute(bool mute);

    void Play();
    void Stop();
    bool IsPlaying() const;

private:
    bool HoldsVoice() const;
    uint64_t id_;
    float volume_ = 1;
    bool mute_ = false;
};

}  // namespace tess
