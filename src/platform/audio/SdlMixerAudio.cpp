#include "platform/audio/SdlMixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/NullAudio.h"
#include "platform/core/Log.h"

namespace tess {

namespace {

constexpr int MusicChannel = 0;  // reserved: Mix_PlayChannel(-1) and the effect group never use it
constexpr int EffectGroup = 1;

bool deviceOpen = false;

int ToMixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Open(int effectChannels) {
    if (deviceOpen) {
        Log::Error("Audio device is already open");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        Log::Error(std::string("No audio device: ") + SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudio(SampleRate, MIX_DEFAULT_FORMAT, 2, 1024) < 0) {
        Log::Error(std::string("Cannot open the audio device: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    deviceOpen = true;
    return std::unique_ptr<SdlMixerAudio>(
        new SdlMixerAudio(std::clamp(effectChannels, 1, MaxEffectChannels)));
}

std::unique_ptr<AudioBackend> SdlMixerAudio::OpenOrSilent(int effectChannels) {
    if (auto audio = Open(effectChannels)) return audio;
    Log::Warning("Sound is off: no audio device");
    return std::make_unique<NullAudio>();
}

SdlMixerAudio::SdlMixerAudio(int effectChannels) : effectChannels_(effectChannels) {
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency_, &format, &outputChannels_) != 0)
        bytesPerSample_ = std::max(1, SDL_AUDIO_BITSIZE(format) / 8);
    Mix_AllocateChannels(1 + effectChannels_);
    Mix_ReserveChannels(1);
    Mix_GroupChannels(1, effectChannels_, EffectGroup);
}

SdlMixerAudio::~SdlMixerAudio() {
    Mix_HaltChannel(-1);
    for (auto& [path, entry] : clips_) Mix_FreeChunk(entry.chunk);
    clips_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen = false;
}

ClipHandle SdlMixerAudio::LoadClip(const std::string& path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second.clip;
    if (failed_.contains(path)) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        Log::Error("Cannot load sound " + path + ": " + Mix_GetError());
        failed_.insert(path);
        return nullptr;
    }
    const double bytesPerSecond = double(frequency_) * outputChannels_ * bytesPerSample_;
    auto clip = std::make_shared<const AudioClip>(
        AudioClip{ClipNameFromPath(path), path, chunk->alen / bytesPerSecond});
    clips_.emplace(path, Entry{clip, chunk});
    return clip;
}

Mix_Chunk* SdlMixerAudio::ChunkFor(const ClipHandle& clip) {
    if (!clip) return nullptr;
    // A clip loaded by another backend is decoded here on first use.
    if (!clips_.contains(clip->path) && !LoadClip(clip->path)) return nullptr;
    return clips_.at(clip->path).chunk;
}

int SdlMixerAudio::FreeEffectChannel() {
    int channel = Mix_GroupAvailable(EffectGroup);
    if (channel >= 0) return channel;
    if (effectChannels_ < MaxEffectChannels) {
        const int first = 1 + effectChannels_;
        effectChannels_ = std::min(effectChannels_ * 2, MaxEffectChannels);
        Mix_AllocateChannels(1 + effectChannels_);
        Mix_GroupChannels(first, effectChannels_, EffectGroup);
        return first;
    }
    // Every channel busy: cut the effect that has been playing longest.
    channel = Mix_GroupOldest(EffectGroup);
    if (channel >= 0) Mix_HaltChannel(channel);
    return channel;
}

void SdlMixerAudio::PlayOneShot(const ClipHandle& clip, float volume) {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    const int channel = FreeEffectChannel();
    if (channel < 0) return;
    // Volume first, so not a single buffer is mixed at the channel's previous volume.
    Mix_Volume(channel, ToMixVolume(volume));
    if (Mix_PlayChannel(channel, chunk, 0) < 0)
        Log::Warning("Cannot play " + clip->name + ": " + Mix_GetError());
}

void SdlMixerAudio::ApplyMusicVolume() {
    Mix_Volume(MusicChannel, musicMuted_ ? 0 : ToMixVolume(musicVolume_));
}

void SdlMixerAudio::PlayMusic(const ClipHandle& clip, bool loop) {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) {
        StopMusic();
        return;
    }
    ApplyMusicVolume();
    if (Mix_PlayChannel(MusicChannel, chunk, loop ? -1 : 0) < 0)
        Log::Warning("Cannot play music " + clip->name + ": " + Mix_GetError());
}

void SdlMixerAudio::SetMusicVolume(float volume) {
    musicVolume_ = volume;
    ApplyMusicVolume();
}

void SdlMixerAudio::SetMusicMuted(bool muted) {
    musicMuted_ = muted;
    ApplyMusicVolume();
}

void SdlMixerAudio::StopMusic() {
    Mix_HaltChannel(MusicChannel);
}

bool SdlMixerAudio::IsMusicPlaying() const {
    return Mix_Playing(MusicChannel) != 0;
}

int SdlMixerAudio::PlayingEffectCount() const {
    return Mix_Playing(-1) - (IsMusicPlaying() ? 1 : 0);
}

float SdlMixerAudio::MusicOutputVolume() const {
    return float(Mix_Volume(MusicChannel, -1)) / MIX_MAX_VOLUME;
}

}  // namespace tess
