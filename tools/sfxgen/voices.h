// Instrument voices shared by the effects and the music: two-operator FM
// (bells, e-piano), modal/additive bars (marimba, wood), pitch glides and
// filtered noise. Each voice adds itself into a mono buffer at a start time.
#pragma once

#include <span>

#include "dsp.h"

namespace sfx {

struct FmVoice {
  double modRatio = 1.0;     // modulator frequency / carrier frequency
  double indexStart = 1.0;   // modulation index at the attack...
  double indexEnd = 0.1;     // ...settling to this value
  double indexTau = 0.1;     // seconds
  double attack = 0.002;
  double tau = 0.3;          // amplitude decay
  double length = 0.5;       // seconds rendered; the last few ms are tapered
  double phase = 0.0;        // carrier start phase, in cycles
};

// Two-operator FM tone: sin(wc t + I(t) sin(wm t)).
void addFm(Buffer& out, double start, double hz, double amp, const FmVoice& v);

struct Partial {
  double ratio;
  double amp;
  double tau;
};

// Sum of exponentially decaying partials (struck bars, wood, glass).
void addModal(Buffer& out, double start, double hz, double amp, double attack, double length,
              std::span<const Partial> partials);

struct GlideVoice {
  double hzStart = 800.0;
  double hzEnd = 400.0;
  double glideTau = 0.01;    // exponential pitch glide time constant
  double attack = 0.001;
  double tau = 0.02;
  double length = 0.1;
  double second = 0.0;       // level of the 2nd harmonic
};

// Sine with an exponential pitch glide (pops, bubbles, thumps).
void addGlide(Buffer& out, double start, double amp, const GlideVoice& v);

// Short burst of band-passed noise with a percussive envelope.
void addNoiseBurst(Buffer& out, Rng& rng, double start, double amp, double centreHz, double q,
                   double attack, double tau, double length);

}  // namespace sfx
