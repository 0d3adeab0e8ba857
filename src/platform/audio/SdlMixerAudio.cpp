#include "platform/audio/SdlMixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/audio/NullAudio.h"
#include "platform/core/Log.h"

namespace tess {

namespace {

constexpr int MusicChannel = 0;  // reserved: Mix_PlayChannel(-1) and the effect group never use it
constexpr int EffectGroup = 1;

// True from a successful Open until that object's destructor ends. The mixer's device is
// process-wide state, so a second Open is refused.
bool deviceOpen = false;

// SDL_mixer and its decoders (synthesisers, the sound servers' client libraries) are a good part of
// what the dynamic loader does at start, and only a window plays sound: they are loaded when the
// device is first opened.
struct Mixer {
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_ReserveChannels) ReserveChannels = nullptr;
    decltype(&::Mix_GroupChannels) GroupChannels = nullptr;
    decltype(&::Mix_GroupAvailable) GroupAvailable = nullptr;
    decltype(&::Mix_GroupOldest) GroupOldest = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    bool loaded = false;
};

// The pointers are null until LoadMixer succeeds, so nothing may call through this table before
// then.
Mixer mix;

// F is deduced from the table's field, so each symbol is cast to the type SDL_mixer's header
// declares for it.
template <class F>
bool Bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

// Main thread only, like the rest of the backend; the library stays loaded once it is.
bool LoadMixer() {
    if (mix.loaded) return true;
#ifdef __EMSCRIPTEN__
    // A browser page links the mixer in: there is no dynamic loader to go through.
    mix = {&::Mix_OpenAudio,        &::Mix_CloseAudio,      &::Mix_QuerySpec,
           &::Mix_AllocateChannels, &::Mix_ReserveChannels, &::Mix_GroupChannels,
           &::Mix_GroupAvailable,   &::Mix_GroupOldest,     &::Mix_HaltChannel,
           &::Mix_LoadWAV_RW,       &::Mix_FreeChunk,       &::Mix_PlayChannelTimed,
           &::Mix_Playing,          &::Mix_Volume,          true};
    return true;
#else
    void* library = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        Log::Error(std::string("No sound library: ") + (why ? why : "not found"));
        return false;
    }
    Mixer m;
    if (!Bind(library, "Mix_OpenAudio", m.OpenAudio) || !Bind(library, "Mix_CloseAudio", m.CloseAudio) ||
        !Bind(library, "Mix_QuerySpec", m.QuerySpec) ||
        !Bind(library, "Mix_AllocateChannels", m.AllocateChannels) ||
        !Bind(library, "Mix_ReserveChannels", m.ReserveChannels) ||
        !Bind(library, "Mix_GroupChannels", m.GroupChannels) ||
        !Bind(library, "Mix_GroupAvailable", m.GroupAvailable) ||
        !Bind(library, "Mix_GroupOldest", m.GroupOldest) ||
        !Bind(library, "Mix_HaltChannel", m.HaltChannel) || !Bind(library, "Mix_LoadWAV_RW", m.LoadWAV_RW) ||
        !Bind(library, "Mix_FreeChunk", m.FreeChunk) ||
        !Bind(library, "Mix_PlayChannelTimed", m.PlayChannelTimed) ||
        !Bind(library, "Mix_Playing", m.Playing) || !Bind(library, "Mix_Volume", m.Volume)) {
        Log::Error("The sound library lacks a function this game uses");
        return false;
    }
    m.loaded = true;
    mix = m;
    return true;
#endif
}

int ToMixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

bool CanOpenDefaultDevice() {
    SDL_AudioSpec want{};
    want.freq = SdlMixerAudio::SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device == 0) return false;
    SDL_CloseAudioDevice(device);
    return true;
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
    // With nothing to play on, the mixer and the decoders it links (a few megabytes) stay unloaded. A
    // driver that lists no device may still open its default one, so that is tried before giving up.
    if (SDL_GetNumAudioDevices(0) == 0 && !CanOpenDefaultDevice()) {
        Log::Error(std::string("Cannot open the audio device: ") + SDL_GetError());
        // SDL counts subsystem starts, so each failure after SDL_InitSubSystem gives its own start
        // back.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    if (!LoadMixer()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    if (mix.OpenAudio(SampleRate, MIX_DEFAULT_FORMAT, 2, 1024) < 0) {
        Log::Error(std::string("Cannot open the audio device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    deviceOpen = true;
    // At least one effect channel is needed: FreeEffectChannel grows by doubling, and doubling 0
    // would stay at 0.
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
    // QuerySpec returns 0 on failure, and the header's defaults then stay in use. The obtained
    // format can differ from the requested one; LoadClip needs the real one for clip lengths.
    if (mix.QuerySpec(&frequency_, &format, &outputChannels_) != 0)
        bytesPerSample_ = std::max(1, SDL_AUDIO_BITSIZE(format) / 8);
    // With 16 effect channels this makes 17: channel 0 for music and 1 … 16 for the effect group.
    mix.AllocateChannels(1 + effectChannels_);
    mix.ReserveChannels(1);
    mix.GroupChannels(1, effectChannels_, EffectGroup);
}

SdlMixerAudio::~SdlMixerAudio() {
    // Playback stops before the chunks are freed, since sounding channels read from them; the
    // chunks go while the mixer is still open. The flag is cleared last, once a new Open can
    // succeed.
    mix.HaltChannel(-1);
    for (auto& [path, entry] : clips_) mix.FreeChunk(entry.chunk);
    clips_.clear();
    mix.CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen = false;
}

ClipHandle SdlMixerAudio::LoadClip(const std::string& path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second.clip;
    if (failed_.contains(path)) return nullptr;
    // The browser page carries its clips as Ogg Vorbis (a tenth of the bytes): a wave file that is not
    // there is looked for as name.ogg beside it, and keeps the name it was asked for.
    std::string file = path;
    if (file.ends_with(".wav") && !std::filesystem::exists(file)) {
        std::string vorbis = file.substr(0, file.size() - 4) + ".ogg";
        if (std::filesystem::exists(vorbis)) file = std::move(vorbis);
    }
    Mix_Chunk* chunk = mix.LoadWAV_RW(SDL_RWFromFile(file.c_str(), "rb"), 1);
    if (!chunk) {
        Log::Error("Cannot load sound " + path + ": " + SDL_GetError());
        failed_.insert(path);
        return nullptr;
    }
    const double bytesPerSecond = double(frequency_) * outputChannels_ * bytesPerSample_;
    auto clip = std::make_shared<const AudioClip>(
        AudioClip{ClipNameFromPath(path), path, chunk->alen / bytesPerSecond});
    clips_.emplace(path, Entry{clip, chunk});
    return clip;
}

// Finds samples by the clip's path, not by its handle, so clips from another backend work too.
// Returns null for a null clip or a file that cannot be loaded.
Mix_Chunk* SdlMixerAudio::ChunkFor(const ClipHandle& clip) {
    if (!clip) return nullptr;
    // A clip loaded by another backend is decoded here on first use.
    if (!clips_.contains(clip->path) && !LoadClip(clip->path)) return nullptr;
    return clips_.at(clip->path).chunk;
}

int SdlMixerAudio::FreeEffectChannel() {
    int channel = mix.GroupAvailable(EffectGroup);
    if (channel >= 0) return channel;
    if (effectChannels_ < MaxEffectChannels) {
        // With channels 1 … 16 busy, first is 17 and the count doubles to 32; channels 17 … 32
        // join the group and 17 is returned. The new count is also the last channel's index,
        // because music occupies 0.
        const int first = 1 + effectChannels_;
        effectChannels_ = std::min(effectChannels_ * 2, MaxEffectChannels);
        mix.AllocateChannels(1 + effectChannels_);
        mix.GroupChannels(first, effectChannels_, EffectGroup);
        return first;
    }
    // Every channel busy: cut the effect that has been playing longest.
    channel = mix.GroupOldest(EffectGroup);
    if (channel >= 0) mix.HaltChannel(channel);
    return channel;
}

void SdlMixerAudio::PlayOneShot(const ClipHandle& clip, float volume) {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    const int channel = FreeEffectChannel();
    if (channel < 0) return;
    // Volume first, so not a single buffer is mixed at the channel's previous volume.
    mix.Volume(channel, ToMixVolume(volume));
    // Zero extra loops plays the chunk once, and -1 sets no time limit.
    if (mix.PlayChannelTimed(channel, chunk, 0, -1) < 0)
        Log::Warning("Cannot play " + clip->name + ": " + SDL_GetError());
}

void SdlMixerAudio::ApplyMusicVolume() {
    mix.Volume(MusicChannel, musicMuted_ ? 0 : ToMixVolume(musicVolume_));
}

void SdlMixerAudio::PlayMusic(const ClipHandle& clip, bool loop) {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) {
        // A clip that cannot play still replaces the old track, so the music falls silent.
        StopMusic();
        return;
    }
    ApplyMusicVolume();
    // A loop count of -1 repeats until stopped. Starting on the busy music channel cuts off its
    // previous track.
    if (mix.PlayChannelTimed(MusicChannel, chunk, loop ? -1 : 0, -1) < 0)
        Log::Warning("Cannot play music " + clip->name + ": " + SDL_GetError());
}

void SdlMixerAudio::SetMusicVolume(float volume) {
    // The unclamped value is stored even while muted, so unmuting brings back the latest volume.
    musicVolume_ = volume;
    ApplyMusicVolume();
}

void SdlMixerAudio::SetMusicMuted(bool muted) {
    musicMuted_ = muted;
    ApplyMusicVolume();
}

void SdlMixerAudio::StopMusic() {
    mix.HaltChannel(MusicChannel);
}

bool SdlMixerAudio::IsMusicPlaying() const {
    return mix.Playing(MusicChannel) != 0;
}

int SdlMixerAudio::PlayingEffectCount() const {
    // Channel -1 counts every sounding channel, music included, so the music is subtracted.
    return mix.Playing(-1) - (IsMusicPlaying() ? 1 : 0);
}

float SdlMixerAudio::MusicOutputVolume() const {
    // Passing -1 reads the volume without changing it. The result is in the mixer's steps: a
    // volume of 0.3 is stored as 38 and reads back as about 0.297.
    return float(mix.Volume(MusicChannel, -1)) / MIX_MAX_VOLUME;
}

}  // namespace tess
