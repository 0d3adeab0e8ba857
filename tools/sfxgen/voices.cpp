/*
 * Renders each voice sample by sample and adds it to what the caller's buffer already holds, so
 * overlapping voices sum and nothing is cleared or clipped here. Start and length become sample
 * counts, the signal is shaped by percEnv times tailTaper, and a voice that would run past the end
 * of the buffer is cut there. The noise burst also advances the caller's Rng, so the order of
 * calls decides which noise each burst gets.
 */
#include "voices.h"

namespace sfx {

namespace {

constexpr double kTaperSeconds = 0.004;

// The quarter cap keeps a very short voice from being mostly fade: a 0.1 s voice gets the full 4
// ms, an 8 ms one about 2 ms.
std::size_t taperFor(std::size_t n) { return std::min(n / 4, samplesFor(kTaperSeconds)); }

}  // namespace

void addFm(Buffer& out, double start, double hz, double amp, const FmVoice& v) {
  const std::size_t i0 = samplesFor(start);
  const std::size_t n = samplesFor(v.length);
  const std::size_t taper = taperFor(n);
  const double wc = kTwoPi * hz / kSampleRate;
  const double wm = wc * v.modRatio;
  const double phase0 = kTwoPi * v.phase;
  for (std::size_t k = 0; k < n && i0 + k < out.size(); ++k) {
    const double t = static_cast<double>(k) / kSampleRate;
    const double env = percEnv(t, v.attack, v.tau) * tailTaper(k, n, taper);
    // With the defaults the index falls from 1.0 to about 0.43 after one indexTau. A zero indexTau
    // would make the first sample 0/0, hence NaN.
    const double index = v.indexEnd + (v.indexStart - v.indexEnd) * std::exp(-t / v.indexTau);
    const double kd = static_cast<double>(k);
    out[i0 + k] += amp * env * std::sin(phase0 + wc * kd + index * std::sin(wm * kd));
  }
}

void addModal(Buffer& out, double start, double hz, double amp, double attack, double length,
              std::span<const Partial> partials) {
  const std::size_t i0 = samplesFor(start);
  const std::size_t n = samplesFor(length);
  const std::size_t taper = taperFor(n);
  for (const Partial& p : partials) {
    const double w = kTwoPi * hz * p.ratio / kSampleRate;
    // The limit equals 0.45 of the sample rate; a partial above half the rate would fold back as a
    // wrong pitch.
    if (w >= kPi * 0.9) continue;  // keep everything well below Nyquist
    for (std::size_t k = 0; k < n && i0 + k < out.size(); ++k) {
      const double t = static_cast<double>(k) / kSampleRate;
      const double env = percEnv(t, attack, p.tau) * tailTaper(k, n, taper);
      out[i0 + k] += amp * p.amp * env * std::sin(w * static_cast<double>(k));
    }
  }
}

void addGlide(Buffer& out, double start, double amp, const GlideVoice& v) {
  const std::size_t i0 = samplesFor(start);
  const std::size_t n = samplesFor(v.length);
  const std::size_t taper = taperFor(n);
  double phase = 0.0;
  for (std::size_t k = 0; k < n && i0 + k < out.size(); ++k) {
    const double t = static_cast<double>(k) / kSampleRate;
    const double hz = v.hzEnd + (v.hzStart - v.hzEnd) * std::exp(-t / v.glideTau);
    const double env = percEnv(t, v.attack, v.tau) * tailTaper(k, n, taper);
    const double s = std::sin(kTwoPi * phase) + v.second * std::sin(2.0 * kTwoPi * phase);
    out[i0 + k] += amp * env * s;
    // The phase is summed step by step because hz changes: sin of hz times t would also bend the
    // cycles already played.
    phase += hz / kSampleRate;
    // Dropping whole cycles keeps the phase precise and is inaudible, since the second harmonic
    // also completes whole cycles.
    phase -= std::floor(phase);
  }
}

void addNoiseBurst(Buffer& out, Rng& rng, double start, double amp, double centreHz, double q,
                   double attack, double tau, double length) {
  const std::size_t i0 = samplesFor(start);
  const std::size_t n = samplesFor(length);
  const std::size_t taper = taperFor(n);
  Svf bp(centreHz, q);
  for (std::size_t k = 0; k < n && i0 + k < out.size(); ++k) {
    const double t = static_cast<double>(k) / kSampleRate;
    const double env = percEnv(t, attack, tau) * tailTaper(k, n, taper);
    // One random number is drawn per sample rendered, so a burst cut short by the buffer shifts
    // the noise of later ones.
    out[i0 + k] += amp * env * bp.process(rng.bipolar()).band;
  }
}

}  // namespace sfx
