/*
 * Passes each music call to NullAudio first, to keep the queryable state, and then appends a
 * record of it. One-shots have no such state and are only recorded.
 */
#include "platform/audio/RecordingAudio.h"

namespace tess {

void RecordingAudio::Record(AudioRecord::Kind kind, const ClipHandle& clip, float volume, bool flag) {
    // Calls that concern no clip pass null, which leaves the name empty.
    records_.push_back(AudioRecord{kind, clip ? clip->name : std::string(), Now(), volume, flag});
}

void RecordingAudio::PlayOneShot(const ClipHandle& clip, float volume) {
    if (!clip) return;
    Record(AudioRecord::Kind::OneShot, clip, volume, false);
}

void RecordingAudio::PlayMusic(const ClipHandle& clip, bool loop) {
    NullAudio::PlayMusic(clip, loop);
    // A null clip ends the music in the base state but adds no record.
    if (clip) Record(AudioRecord::Kind::MusicStarted, clip, MusicVolume(), loop);
}

void RecordingAudio::SetMusicVolume(float volume) {
    NullAudio::SetMusicVolume(volume);
    Record(AudioRecord::Kind::MusicVolume, nullptr, volume, false);
}

void RecordingAudio::SetMusicMuted(bool muted) {
    NullAudio::SetMusicMuted(muted);
    // Muting leaves the volume alone, so the record carries the level that unmuting would restore.
    Record(AudioRecord::Kind::MusicMuted, nullptr, MusicVolume(), muted);
}

void RecordingAudio::StopMusic() {
    NullAudio::StopMusic();
    Record(AudioRecord::Kind::MusicStopped, nullptr, MusicVolume(), false);
}

std::vector<AudioRecord> RecordingAudio::OneShots() const {
    std::vector<AudioRecord> out;
    for (const auto& r : records_)
        if (r.kind == AudioRecord::Kind::OneShot) out.push_back(r);
    return out;
}

}  // namespace tess
