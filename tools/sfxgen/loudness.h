// Loudness as broadcast meters read it (ITU-R BS.1770 K-weighting, LUFS), so every clip can be mastered
// to a level the ear hears as even, whatever its length and spectrum.
#pragma once

#include <vector>

#include "dsp.h"

namespace sfx {

// Mastering targets. Effects are measured by their loudest momentary (400 ms) window: the shortest
// window the standard defines, and the one that suits sounds under a second (a 3 s short-term window
// would mostly measure the silence after a click and push it into clipping). The music loop is measured
// over its whole length and sits a little under the effects.
inline constexpr double kEffectLoudnessLufs = -14.0;
inline constexpr double kMusicLoudnessLufs = -18.0;
// No sample above this, so nothing clips (with room for the peaks between samples and for the mixer
// adding clips up); very short clicks reach it before their loudness target and stay soft, as a pick-up
// tick should.
inline constexpr double kPeakCeilingDb = -3.0;

// The largest momentary loudness over 400 ms windows every 100 ms (a clip shorter than a window is
// measured as if followed by silence). Channels are summed with weight 1.
double momentaryLoudness(const std::vector<const Buffer*>& channels, int sampleRate = kSampleRate);
// Loudness over the whole signal (no gating: the clips have no silent passages to gate).
double integratedLoudness(const std::vector<const Buffer*>& channels, int sampleRate = kSampleRate);
// Gain that brings the loudness to `targetLufs` without a sample going above kPeakCeilingDb.
double masteringGain(double loudnessLufs, double peak, double targetLufs);

}  // namespace sfx
