// The game's sound clips: names, expected shapes and the renderers.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "dsp.h"
#include "loudness.h"

namespace sfx {


enum class ClipKind { Effect, MusicLoop };

// Which build a folder of clips is for: the desktop's, or the browser page's smaller copy (see
// webaudio.h), whose music loop is mono at half the rate.
enum class Package { Desktop, Web };

struct ClipSpec {
  std::string_view file;
  ClipKind kind;
  double minSeconds;
  double maxSeconds;
};

inline constexpr std::array<ClipSpec, 16> kClips = {{
    {"button_click.wav", ClipKind::Effect, 0.04, 0.09},
    {"game_start.wav", ClipKind::Effect, 0.6, 1.0},
    {"game_over.wav", ClipKind::Effect, 1.0, 1.4},
    {"score_1.wav", ClipKind::Effect, 0.45, 0.95},
    {"score_2.wav", ClipKind::Effect, 0.45, 0.95},
    {"score_3.wav", ClipKind::Effect, 0.45, 0.95},
    {"score_4.wav", ClipKind::Effect, 0.45, 0.95},
    {"time_left.wav", ClipKind::Effect, 0.2, 0.32},
    {"trash_used.wav", ClipKind::Effect, 0.28, 0.42},
    {"item_appeared.wav", ClipKind::Effect, 0.1, 0.2},
    {"item_selected.wav", ClipKind::Effect, 0.05, 0.1},
    {"item_selected_2.wav", ClipKind::Effect, 0.05, 0.1},
    {"item_dropped.wav", ClipKind::Effect, 0.11, 0.19},
    {"item_dropped_2.wav", ClipKind::Effect, 0.11, 0.19},
    {"item_collected.wav", ClipKind::Effect, 0.3, 0.5},
    {"music_loop.wav", ClipKind::MusicLoop, 16.0, 32.0},
}};

// A rendered clip: one buffer per channel, already at its final level.
struct Rendered {
  std::vector<Buffer> channels;
};

// Renders the effect named `file` (mono, mastered to kEffectLoudnessLufs).
Rendered renderEffect(std::string_view file);

// Renders the seamless background loop (stereo, mastered to kMusicLoudnessLufs).
Rendered renderMusicLoop();

}  // namespace sfx
