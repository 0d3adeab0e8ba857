#pragma once

#include <string>
#include <unordered_map>

#include "platform/audio/AudioBackend.h"

namespace tess {

// Plays nothing, but keeps the state a real device would have (which clip the music voice holds, its
// volume and mute flag), so the game behaves the same with and without sound. Never reads files: every
// path gives a clip named after its file.
class NullAudio : public AudioBackend {
public:
    ClipHandle LoadClip(const std::string& path) override;
    void PlayOneShot(const ClipHandle& clip, float volume) override;
    void PlayMusic(const ClipHandle& clip, bool loop) override;
    void SetMusicVolume(float volume) override;
    void SetMusicMuted(bool muted) override;
    void StopMusic() override;
    // A silent track never ends on its own: it plays until stopped or replaced.
    bool IsMusicPlaying() const override { return musicPlaying_; }
    bool HasOutput() const override { return false; }

    const ClipHandle& MusicClip() const { return musicClip_; }
    bool MusicLooping() const { return musicLoop_; }
    float MusicVolume() const { return musicVolume_; }
    bool MusicMuted() const { return musicMuted_; }
    // Playing, not muted and not at volume 0.
    bool MusicAudible() const { return musicPlaying_ && !musicMuted_ && musicVolume_ > 0; }

    // Gives the music voice's state to a real backend that takes over from this one (a window opens
    // the audio device only once its first frame is shown): volume, mute, and the track if playing.
    // Clips are looked up again by path there.
    void HandOver(AudioBackend& to) const;

private:
    std::unordered_map<std::string, ClipHandle> clips_;
    ClipHandle musicClip_;
    bool musicPlaying_ = false;
    bool musicLoop_ = false;
    float musicVolume_ = 1;
    bool musicMuted_ = false;
};

}  // namespace tess
