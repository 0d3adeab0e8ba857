#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"

namespace tess {

// Where the game's sounds go: short effects played once ("one-shots", each on a temporary voice) and one
// long-lived music voice. Main thread only. The game reaches the installed backend through Current().
class AudioBackend {
public:
    AudioBackend() = default;
    virtual ~AudioBackend() = default;
    AudioBackend(const AudioBackend&) = delete;
    AudioBackend& operator=(const AudioBackend&) = delete;

    // Loads a WAV file once; later calls with the same path return the same clip. nullptr (logged) when
    // the file cannot be loaded.
    virtual ClipHandle LoadClip(const std::string& path) = 0;
    // Plays the clip once at volume (0 … 1; clamped on output). A null clip plays nothing.
    virtual void PlayOneShot(const ClipHandle& clip, float volume) = 0;

    // The music voice: starting a clip replaces whatever it played. Volume and mute apply at once,
    // also to a track already playing; a muted track keeps running silently.
    virtual void PlayMusic(const ClipHandle& clip, bool loop) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void SetMusicMuted(bool muted) = 0;
    virtual void StopMusic() = 0;
    virtual bool IsMusicPlaying() const = 0;
    // Sounds reach a device (false for the silent backend: no device, or a headless run).
    virtual bool HasOutput() const { return true; }

    // The game time backends stamp their events with. Defaults to the current engine's time (0 without
    // an engine); tests may substitute their own clock.
    using Clock = std::function<double()>;
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    double Now() const;

    static AudioBackend& Current();
    // Replaces the current backend (destroying the previous one); nullptr installs the silent backend,
    // which is also the one in place before anything is installed.
    static void Install(std::unique_ptr<AudioBackend> backend);

private:
    Clock clock_;
};

}  // namespace tess
