/*
 * Builds the table that ties sound events to their clips, loading each WAV file through whichever
 * audio backend is current at the time of the call. Entry expands the short ClipSpec rows into
 * SoundConfig values, and the overloads without arguments supply the standard audio folder.
 * Nothing is kept between calls, so building the table again asks the backend for every clip
 * again.
 */
#include "audio/DefaultSoundTable.h"

#include <initializer_list>
#include <string>

#include "platform/audio/AudioBackend.h"
#include "platform/io/AssetPaths.h"

namespace tess {

namespace {

// The rows below fill this by position, so the field order matters: {"time_left.wav", 0.75f, 0, 2,
// 0.3f} is volume 0.75, no delay and two plays with 0.3 seconds after each.
struct ClipSpec {
    const char* file;
    float volume = 1;
    float delay = 0;
    int count = 1;
    float interval = 0;
};

SoundConfig Entry(const std::filesystem::path& dir, const char* name, SoundEvent soundEvent,
                  std::initializer_list<ClipSpec> clips) {
    SoundConfig config;
    config.name = name;
    config.soundEvent = soundEvent;
    for (const ClipSpec& spec : clips) {
        ClipConfig clip;
        // The handle is stored without a check, so a failed load does not shorten the list of
        // alternatives.
        clip.clip = AudioBackend::Current().LoadClip((dir / spec.file).string());
        clip.volume = spec.volume;
        clip.delay = spec.delay;
        clip.repeat = RepeatConfig{spec.count, spec.interval};
        config.clips.push_back(std::move(clip));
    }
    return config;
}

}  // namespace

std::vector<SoundConfig> DefaultSoundTable(const std::filesystem::path& dir) {
    using E = SoundEvent;
    // Several files in one entry are variants of the sound, not a sequence; repeated plays come
    // from the count in a row.
    return {
        Entry(dir, "button click", E::ButtonClick, {{"button_click.wav", 0.7f}}),
        // The board appears behind the fader; let the scene show before the fanfare.
        Entry(dir, "game start", E::GameStart, {{"game_start.wav", 0.9f, 0.3f}}),
        Entry(dir, "game over", E::GameOver, {{"game_over.wav", 0.9f}}),
        Entry(dir, "score", E::Score,
              {{"score_1.wav", 0.8f}, {"score_2.wav", 0.8f}, {"score_3.wav", 0.8f}, {"score_4.wav", 0.8f}}),
        // A soft double beep rather than one sharp one.
        Entry(dir, "time left", E::TimeLeft, {{"time_left.wav", 0.75f, 0, 2, 0.3f}}),
        Entry(dir, "trash used", E::TrashUsed, {{"trash_used.wav", 0.8f}}),
        // One chirp for each of the three pieces sliding in.
        Entry(dir, "item appeared", E::ItemAppeared, {{"item_appeared.wav", 0.6f, 0, 3, 0.1f}}),
        Entry(dir, "item selected", E::ItemSelected,
              {{"item_selected.wav", 0.7f}, {"item_selected_2.wav", 0.7f}}),
        // The tiles fly for five frames; the thud lands with them.
        Entry(dir, "item dropped", E::ItemDropped,
              {{"item_dropped.wav", 0.8f, 0.08f}, {"item_dropped_2.wav", 0.8f, 0.08f}}),
        Entry(dir, "item collected", E::ItemCollected, {{"item_collected.wav", 0.9f}}),
    };
}

std::vector<SoundConfig> DefaultSoundTable() {
    return DefaultSoundTable(AssetPaths::AudioDir());
}

// Only loads the clip; nothing here starts it or marks it as looping.
ClipHandle DefaultMusicClip(const std::filesystem::path& audioDir) {
    return AudioBackend::Current().LoadClip((audioDir / "music_loop.wav").string());
}

ClipHandle DefaultMusicClip() {
    return DefaultMusicClip(AssetPaths::AudioDir());
}

}  // namespace tess
