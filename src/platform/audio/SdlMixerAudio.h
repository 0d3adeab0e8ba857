#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/audio/AudioBackend.h"

struct Mix_Chunk;

namespace tess {

// Sound through SDL_mixer. Clips are decoded whole into chunks at load time; one-shots take a free
// effect channel (more are allocated up to a cap, then the oldest effect is cut), and the music plays
// on a reserved channel of its own so effects can never steal it. Only one can be open at a time.
class SdlMixerAudio : public AudioBackend {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int MaxEffectChannels = 64;

    // Opens the default audio device; nullptr (logged) when there is none, e.g. on a machine without a
    // sound card (SDL_AUDIODRIVER=dummy gives a silent device that still mixes).
    static std::unique_ptr<SdlMixerAudio> Open(int effectChannels = 16);
    // Open(), or the silent backend when the device cannot be opened: the game never stops for sound.
    static std::unique_ptr<AudioBackend> OpenOrSilent(int effectChannels = 16);

    ~SdlMixerAudio() override;

    ClipHandle LoadClip(const std::string& path) override;
    void PlayOneShot(const ClipHandle& clip, float volume) override;
    void PlayMusic(const ClipHandle& clip, bool loop) override;
    void SetMusicVolume(float volume) override;
    void SetMusicMuted(bool muted) override;
    void StopMusic() override;
    bool IsMusicPlaying() const override;

    // Effect channels sounding right now.
    int PlayingEffectCount() const;
    // The music channel's output volume (0 while muted).
    float MusicOutputVolume() const;

private:
    explicit SdlMixerAudio(int effectChannels);
    Mix_Chunk* ChunkFor(const ClipHandle& clip);
    int FreeEffectChannel();
    void ApplyMusicVolume();

    struct Entry {
        ClipHandle clip;
        Mix_Chunk* chunk = nullptr;  // owned
    };
    std::unordered_map<std::string, Entry> clips_;
    std::unordered_set<std::string> failed_;  // paths already reported as unloadable
    int effectChannels_;
    int frequency_ = SampleRate;
    int outputChannels_ = 2;
    int bytesPerSample_ = 2;
    float musicVolume_ = 1;
    bool musicMuted_ = false;
};

}  // namespace tess
