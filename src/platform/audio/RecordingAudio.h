#pragma once

#include <string>
#include <vector>

#include "platform/audio/NullAudio.h"

namespace tess {

// What a recording backend saw, stamped with game time.
struct AudioRecord {
    enum class Kind { OneShot, MusicStarted, MusicStopped, MusicVolume, MusicMuted };
    Kind kind = Kind::OneShot;
    std::string clip;   // OneShot and MusicStarted: the clip's name
    double time = 0;    // game time of the call
    float volume = 0;   // OneShot: its volume; MusicVolume: the new volume
    bool flag = false;  // MusicStarted: looping; MusicMuted: the new mute flag
};

// The silent backend that also records every call, for tests.
class RecordingAudio : public NullAudio {
public:
    void PlayOneShot(const ClipHandle& clip, float volume) override;
    void PlayMusic(const ClipHandle& clip, bool loop) override;
    void SetMusicVolume(float volume) override;
    void SetMusicMuted(bool muted) override;
    void StopMusic() override;
    // Stands in for a device: what it records would have been heard.
    bool HasOutput() const override { return true; }

    const std::vector<AudioRecord>& Records() const { return records_; }
    std::vector<AudioRecord> OneShots() const;
    void Clear() { records_.clear(); }

private:
    void Record(AudioRecord::Kind kind, const ClipHandle& clip, float volume, bool flag);
    std::vector<AudioRecord> records_;
};

}  // namespace tess
