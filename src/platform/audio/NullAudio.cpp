#include "platform/audio/NullAudio.h"

namespace tess {

ClipHandle NullAudio::LoadClip(const std::string& path) {
    // A new path gets a null handle that the next line fills; a known path returns its existing
    // clip.
    auto [it, inserted] = clips_.try_emplace(path);
    if (inserted) it->second = std::make_shared<const AudioClip>(AudioClip{ClipNameFromPath(path), path, 0});
    return it->second;
}

void NullAudio::PlayOneShot(const ClipHandle& /*clip*/, float /*volume*/) {}

void NullAudio::PlayMusic(const ClipHandle& clip, bool loop) {
    musicClip_ = clip;
    musicLoop_ = loop;
    musicPlaying_ = clip != nullptr;
}

void NullAudio::SetMusicVolume(float volume) {
    musicVolume_ = volume;
}

void NullAudio::SetMusicMuted(bool muted) {
    musicMuted_ = muted;
}

void NullAudio::StopMusic() {
    musicPlaying_ = false;
}

}  // namespace tess

namespace tess {

void NullAudio::HandOver(AudioBackend& to) const {
    // Every clip the game has asked for so far is decoded now, not in the frame it first plays.
    for (const auto& [path, clip] : clips_) to.LoadClip(path);
    to.SetMusicVolume(musicVolume_);
    to.SetMusicMuted(musicMuted_);
    if (musicPlaying_ && musicClip_) to.PlayMusic(musicClip_, musicLoop_);
}

}  // namespace tess
