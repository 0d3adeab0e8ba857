#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioBackend.h"
#include "platform/core/ServiceContext.h"

namespace tess {

namespace {
uint64_t nextSourceId = 1;
uint64_t voiceHolder = 0;  // id of the source that last started the music voice
// A new run's sources start with nobody holding the voice (ids go on counting, so none is reused).
[[maybe_unused]] const bool resets = ServiceContext::OnReset([] { voiceHolder = 0; });
}  // namespace

AudioSource::AudioSource() : id_(nextSourceId++) {}

AudioSource::~AudioSource() {
    if (HoldsVoice()) {
        AudioBackend::Current().StopMusic();
        voiceHolder = 0;
    }
}

bool AudioSource::HoldsVoice() const {
    return voiceHolder == id_;
}

void AudioSource::SetVolume(float volume) {
    volume_ = volume;
    if (HoldsVoice()) AudioBackend::Current().SetMusicVolume(volume_);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (HoldsVoice()) AudioBackend::Current().SetMusicMuted(mute_);
}

void AudioSource::Play() {
    AudioBackend& backend = AudioBackend::Current();
    voiceHolder = id_;
    // Settings go first, so the track does not start with the previous holder's.
    backend.SetMusicVolume(volume_);
    backend.SetMusicMuted(mute_);
    backend.PlayMusic(clip, loop);
}

void AudioSource::Stop() {
    if (HoldsVoice()) AudioBackend::Current().StopMusic();
}

bool AudioSource::IsPlaying() const {
    return HoldsVoice() && AudioBackend::Current().IsMusicPlaying();
}

}  // namespace tess
