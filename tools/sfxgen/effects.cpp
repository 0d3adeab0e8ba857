// Renderers for the short effects. The recipes are summarised in main.cpp.
#include <stdexcept>
#include <string>

#include "clips.h"
#include "voices.h"

namespace sfx {

namespace {

// DC clean-up, click-free edges, then the common effect loudness.
Rendered finish(Buffer b, double fadeIn, double fadeOut) {
  // Filtering and fading change both level and peak, so the gain is measured only after them, on
  // the samples that scale will multiply.
  highpassDc(b, 25.0);
  fadeEdges(b, fadeIn, fadeOut);
  removeDc(b);
  scale(b, masteringGain(momentaryLoudness({&b}), peakOf(b), kEffectLoudnessLufs));
  Rendered r;
  r.channels.push_back(std::move(b));
  return r;
}

// Glassy e-piano/bell note: a 1:1 FM body (optionally with a pair of layers a
// few cents either side, started out of phase so the attack does not pile up)
// plus a quickly fading inharmonic 1:3.5 "ting" an octave up.
void bell(Buffer& b, double start, double hz, double amp, double tau, double length, double bright,
          double detuneCents) {
  // Brightness sets how strongly the modulator bites at the attack: bright 0.3 starts the index at
  // 0.96, bright 1.0 at 1.8, and both settle towards 0.15.
  const FmVoice body{.modRatio = 1.0,
                     .indexStart = 0.6 + 1.2 * bright,
                     .indexEnd = 0.15,
                     .indexTau = 0.08,
                     .attack = 0.002,
                     .tau = tau,
                     .length = length};
  addFm(b, start, hz, amp * 0.7, body);
  // Exactly zero means no layers. Otherwise they add up to 0.44 of amp on top of the body's 0.7,
  // so a detuned bell is also a fuller one.
  if (detuneCents != 0.0) {
    FmVoice layer = body;
    layer.phase = 1.0 / 3.0;
    addFm(b, start, hz * centsToRatio(detuneCents), amp * 0.22, layer);
    layer.phase = 2.0 / 3.0;
    addFm(b, start, hz * centsToRatio(-detuneCents), amp * 0.22, layer);
  }
  // bright scales the ting twice, in its index here and in its amplitude below, so dull bells lose
  // it quickly: at 0.3 its level is only 0.06 of amp.
  const FmVoice ting{.modRatio = 3.5,
                     .indexStart = bright,
                     .indexEnd = 0.0,
                     .indexTau = 0.05,
                     .attack = 0.001,
                     .tau = tau * 0.35,
                     .length = length};
  addFm(b, start, hz * 2.0, amp * 0.2 * bright, ting);
}

// Tiny high sparkle: soft odd-harmonic FM blip with a fast decay.
void glint(Buffer& b, double start, double hz, double amp, double tau) {
  // The length follows tau, so a 0.07 s decay gives a 0.42 s voice.
  const FmVoice v{.modRatio = 2.0,
                  .indexStart = 0.7,
                  .indexEnd = 0.05,
                  .indexTau = 0.015,
                  .attack = 0.0015,
                  .tau = tau,
                  .length = tau * 6.0};
  addFm(b, start, hz, amp, v);
}

// High-passed noise with a slow flutter: the "air" behind sparkles.
void shimmer(Buffer& b, Rng& rng, double amp, double attack, double tau, double flutterHz) {
  Svf hp(6500.0, 0.7);
  for (std::size_t k = 0; k < b.size(); ++k) {
    const double t = static_cast<double>(k) / kSampleRate;
    const double env = smoothRamp(t, attack) * std::exp(-t / tau);
    // The flutter swings between 0.2 and 1.0, so the noise thins out but does not cut off or
    // change sign.
    const double flutter = 0.6 + 0.4 * std::sin(kTwoPi * flutterHz * t);
    // Draws one random value per sample from the caller's generator, so anything drawn after a
    // shimmer depends on the buffer length.
    b[k] += amp * env * flutter * hp.process(rng.bipolar()).high;
  }
}

Rendered buttonClick() {
  Buffer b(samplesFor(0.06));
  addGlide(b, 0.0, 1.0,
           {.hzStart = 1250.0, .hzEnd = 640.0, .glideTau = 0.007, .attack = 0.0008, .tau = 0.011,
            .length = 0.06, .second = 0.12});
  // Ratios are taken from the 640 Hz where the glide lands, which puts the partials near 1517 and
  // 2496 Hz.
  static constexpr Partial kTock[] = {{2.37, 0.22, 0.004}, {3.9, 0.08, 0.0025}};
  addModal(b, 0.0, 640.0, 1.0, 0.0005, 0.03, kTock);
  Rng rng(0xC11C);
  addNoiseBurst(b, rng, 0.0, 0.35, 3200.0, 1.0, 0.0003, 0.0012, 0.008);
  lowpass(b, 7000.0);
  return finish(std::move(b), 0.0005, 0.012);
}

Rendered gameStart() {
  Buffer b(samplesFor(0.8));
  static constexpr int kArpeggio[] = {72, 77, 81, 84};  // C5 F5 A5 C6
  for (int i = 0; i < 4; ++i) {
    bell(b, 0.075 * i, midiToHz(kArpeggio[i]), 0.55 + 0.1 * i, 0.16, 0.5, 0.8, 7.0);
  }
  // Landing: a bright F6 over a soft F major triad, with two glints on top.
  bell(b, 0.31, midiToHz(89), 0.9, 0.28, 0.49, 1.0, 6.0);
  // The triad passes no detune, so each note is a single body plus ting and stays behind the F6.
  // Starting at 0.31 with length 0.49, the landing ends exactly with the 0.8 s buffer.
  for (int note : {77, 81, 84}) bell(b, 0.31, midiToHz(note), 0.3, 0.32, 0.49, 0.5, 0.0);
  glint(b, 0.335, midiToHz(96), 0.2, 0.07);
  glint(b, 0.372, midiToHz(101), 0.14, 0.06);
  addRoom(b, 0.22, 0.6, 0.78, 0.3);
  lowpass(b, 11000.0);
  return finish(std::move(b), 0.001, 0.15);
}

Rendered gameOver() {
  Buffer b(samplesFor(1.2));
  // A5 G5 F5 C5, then a warm F major chord: settled, not deflated.
  static constexpr int kPhrase[] = {81, 79, 77, 72};
  for (int i = 0; i < 4; ++i) {
    // Each note gets the full 1.2 s, so the phrase still rings under the chord at 0.70, while the
    // amplitude steps down from 0.70 to 0.55.
    bell(b, 0.17 * i, midiToHz(kPhrase[i]), 0.7 - 0.05 * i, 0.35, 1.2, 0.35, 5.0);
  }
  static constexpr int kChord[] = {65, 69, 72, 77};  // F4 A4 C5 F5
  for (int i = 0; i < 4; ++i) {
    bell(b, 0.70 + 0.016 * i, midiToHz(kChord[i]), 0.35, 0.55, 0.5, 0.3, 4.0);
  }
  const FmVoice sub{.modRatio = 1.0, .indexStart = 0.3, .indexEnd = 0.0, .indexTau = 0.05,
                    .attack = 0.01, .tau = 0.5, .length = 0.5};
  addFm(b, 0.70, midiToHz(53), 0.25, sub);  // F3 underneath
  addRoom(b, 0.28, 0.75, 0.8, 0.35);
  lowpass(b, 9000.0);
  return finish(std::move(b), 0.001, 0.25);
}

// Line clears: a strummed major chord whose root, spread and sparkle grow with
// the number of lines cleared together.
Rendered score(int lines) {
  // The three tables are indexed by level - 1. A further level needs a new entry in each and a
  // higher clamp limit below.
  static constexpr double kLength[] = {0.5, 0.6, 0.75, 0.9};
  static constexpr int kRoot[] = {72, 74, 76, 79};  // C5 D5 E5 G5
  static const std::vector<std::vector<int>> kIntervals = {
      {0, 4, 7}, {0, 4, 7, 12}, {-12, 0, 4, 7, 12, 16}, {-12, 0, 4, 7, 12, 16, 19, 24}};
  // Keeps the table index in range: 0 is rendered as level 1, and 5 or more as level 4.
  const int level = std::clamp(lines, 1, 4);
  const auto li = static_cast<std::size_t>(level - 1);
  const double length = kLength[li];
  const int root = kRoot[li];
  Buffer b(samplesFor(length));
  // Each level has its own seed. The glints and then the shimmer draw from this one generator, so
  // an added or removed draw alters all the randomness after it.
  Rng rng(0x5C0E00ULL + static_cast<std::uint64_t>(level));

  const std::vector<int>& chord = kIntervals[li];
  // Larger chords are strummed faster, from 17 ms per note at level 1 to 14 ms at level 4, where
  // the eighth note starts at 98 ms.
  const double strum = 0.018 - 0.001 * level;
  for (std::size_t j = 0; j < chord.size(); ++j) {
    const double start = strum * static_cast<double>(j);
    // Subtracting the start makes every strummed note end together with the clip.
    bell(b, start, midiToHz(root + chord[j]), 0.5, 0.22 + 0.05 * level, length - start,
         0.7 + 0.1 * level, level >= 2 ? 6.0 : 0.0);
  }

  // Cascading glints an octave above, cycling up through the chord tones.
  static constexpr int kGlintTones[] = {0, 4, 7, 12, 16};
  const int glints = 2 + 3 * level;
  const double spread = 0.28 + 0.04 * level;
  for (int g = 0; g < glints; ++g) {
    // Jitter of 6 ms either way cannot reorder the glints, whose spacing shrinks from 64 ms at
    // level 1 to about 31 ms at level 4. The 0.04 offset keeps the first start positive.
    const double t = 0.04 + spread * g / glints + rng.range(-0.006, 0.006);
    const double hz = midiToHz(root + 12 + kGlintTones[g % 5]);
    glint(b, t, hz, 0.18 * rng.range(0.7, 1.0), 0.05 + 0.02 * rng.uniform());
  }
  // The level test also keeps the amplitude positive: level 3 gives 0.05 and level 4 gives 0.10,
  // but the formula would reach zero at level 2.
  if (level >= 3) shimmer(b, rng, 0.05 * (level - 2), 0.05, 0.15, 18.0);
  if (level == 4) {
    const FmVoice sub{.modRatio = 1.0, .indexStart = 0.4, .indexEnd = 0.0, .indexTau = 0.04,
                      .attack = 0.004, .tau = 0.35, .length = length};
    // Two octaves under the root is one octave under the chord's lowest note, since the level 4
    // intervals begin at -12.
    addFm(b, 0.0, midiToHz(root - 24), 0.25, sub);
  }
  addRoom(b, 0.16 + 0.03 * level, 0.55, 0.78, 0.35);
  lowpass(b, 10000.0);
  return finish(std::move(b), 0.001, length * 0.25);
}

Rendered timeLeft() {
  Buffer b(samplesFor(0.25));
  const FmVoice chime{.modRatio = 2.0, .indexStart = 1.1, .indexEnd = 0.1, .indexTau = 0.03,
                      .attack = 0.002, .tau = 0.07, .length = 0.25};
  addFm(b, 0.0, 880.0, 0.8, chime);
  // Five cents at 880 Hz is about 2.5 Hz, a beat period near 0.39 s. That outlasts the clip, so
  // the pair drifts gently and does not wobble.
  addFm(b, 0.0, 880.0 * centsToRatio(5.0), 0.3, chime);
  static constexpr Partial kTick[] = {{1.0, 1.0, 0.006}, {2.7, 0.3, 0.003}};
  addModal(b, 0.0, 1760.0, 0.25, 0.0005, 0.03, kTick);
  addRoom(b, 0.12, 0.4, 0.7, 0.4);
  lowpass(b, 6000.0);
  return finish(std::move(b), 0.0005, 0.05);
}

Rendered trashUsed() {
  const double length = 0.35;
  Buffer b(samplesFor(length));
  Rng rng(0x7A54);
  // Whoosh: noise through a band-pass sweeping down from 3.2 kHz to 450 Hz.
  Svf bp;
  for (std::size_t k = 0; k < b.size(); ++k) {
    const double t = static_cast<double>(k) / kSampleRate;
    // Equal times cover equal pitch ratios: 3200 Hz at the start, 1200 Hz at 0.15 s, 450 Hz at 0.3
    // s. The min holds 450 Hz for the last 50 ms.
    const double cutoff = 3200.0 * std::pow(450.0 / 3200.0, std::min(1.0, t / 0.3));
    bp.set(cutoff, 0.8);
    const Svf::Out o = bp.process(rng.bipolar());
    // The max holds the decay factor at 1 for the first 70 ms, while the ramp swells, and only
    // then lets the 90 ms decay begin.
    const double env = smoothRamp(t, 0.07) * std::exp(-std::max(0.0, t - 0.07) / 0.09);
    // This assigns where the other layers add, so the whoosh must be written before the crackles
    // or it would erase them.
    b[k] = env * (o.band + 0.35 * o.low);
  }
  // Crumple: sparse little crackles, densest early on.
  for (int g = 0; g < 34; ++g) {
    // The exponent pulls times towards the start: a draw of 0.5 lands at about 0.099 s, not 0.12
    // s. The latest is 0.23 s, so the fade factor in amp stays above 0.23.
    const double t = 0.01 + 0.22 * std::pow(rng.uniform(), 1.3);
    const double amp = 0.35 * rng.range(0.3, 1.0) * (1.0 - t / 0.3);
    const double centre = rng.range(1800.0, 4500.0);
    const double tau = rng.range(0.0015, 0.004);
    addNoiseBurst(b, rng, t, amp, centre, 1.6, 0.0003, tau, 0.012);
  }
  lowpass(b, 7000.0);
  return finish(std::move(b), 0.002, 0.04);
}

Rendered itemAppeared() {
  Buffer b(samplesFor(0.15));
  addGlide(b, 0.0, 1.0,
           {.hzStart = 460.0, .hzEnd = 1180.0, .glideTau = 0.028, .attack = 0.003, .tau = 0.035,
            .length = 0.15, .second = 0.18});
  const FmVoice pip{.modRatio = 2.0, .indexStart = 0.5, .indexEnd = 0.0, .indexTau = 0.01,
                    .attack = 0.001, .tau = 0.018, .length = 0.1};
  // The pip sits just under the octave of the glide's 1180 Hz target and enters 12 ms in, while
  // the glide is still rising.
  addFm(b, 0.012, 2350.0, 0.12, pip);
  addRoom(b, 0.1, 0.35, 0.65, 0.4);
  lowpass(b, 8000.0);
  return finish(std::move(b), 0.001, 0.02);
}

// renderEffect fills this by position and the first five fields are all double, so reordering them
// would still compile but swap their meaning. partialRatio multiplies hz; bodyHz is an absolute
// frequency.
struct TickShape {
  double hz;
  double partialRatio;
  double bodyHz;
  double tau;
  double length;
  std::uint64_t seed;
};

Rendered itemSelected(const TickShape& s) {
  Buffer b(samplesFor(s.length));
  // The tick slides up from 13% below its pitch, 1653 to 1900 Hz in the first variant, while the
  // body blip further down falls from 896 to 700 Hz.
  addGlide(b, 0.0, 0.7,
           {.hzStart = s.hz * 0.87, .hzEnd = s.hz, .glideTau = 0.006, .attack = 0.0006, .tau = s.tau,
            .length = s.length, .second = 0.0});
  const Partial upper[] = {{s.partialRatio, 0.5, 0.005}, {5.4, 0.2, 0.0025}};
  addModal(b, 0.0, s.hz, 0.35, 0.0005, 0.04, upper);
  addGlide(b, 0.0, 0.35,
           {.hzStart = s.bodyHz * 1.28, .hzEnd = s.bodyHz, .glideTau = 0.01, .attack = 0.001,
            .tau = 0.01, .length = 0.05, .second = 0.0});
  Rng rng(s.seed);
  addNoiseBurst(b, rng, 0.0, 0.2, 4500.0, 1.2, 0.0002, 0.001, 0.006);
  lowpass(b, 9000.0);
  return finish(std::move(b), 0.0005, 0.01);
}

// Also filled by position in renderEffect, so field order matters. thumpFrom lies above thumpTo in
// both variants, which makes the thump fall.
struct DropShape {
  double thumpFrom;
  double thumpTo;
  double woodHz;
  double glassHz;
  double tau;
  double length;
  std::uint64_t seed;
};

Rendered itemDropped(const DropShape& s) {
  Buffer b(samplesFor(s.length));
  addGlide(b, 0.0, 1.0,
           {.hzStart = s.thumpFrom, .hzEnd = s.thumpTo, .glideTau = 0.03, .attack = 0.0015, .tau = s.tau,
            .length = s.length, .second = 0.25});
  static constexpr Partial kWood[] = {{1.0, 0.55, 0.035}, {2.52, 0.3, 0.018}, {4.7, 0.14, 0.01}};
  addModal(b, 0.0, s.woodHz, 1.0, 0.0007, s.length, kWood);
  // The glass starts 2 ms late, so its length is cut by the same 2 ms to end with the clip.
  const FmVoice glass{.modRatio = 2.0, .indexStart = 0.4, .indexEnd = 0.0, .indexTau = 0.01,
                      .attack = 0.001, .tau = 0.05, .length = s.length - 0.002};
  addFm(b, 0.002, s.glassHz, 0.09, glass);
  Rng rng(s.seed);
  addNoiseBurst(b, rng, 0.0, 0.35, 1200.0, 0.7, 0.0004, 0.004, 0.02);
  lowpass(b, 5000.0);
  return finish(std::move(b), 0.0008, 0.03);
}

Rendered itemCollected() {
  Buffer b(samplesFor(0.4));
  Rng rng(0xC011);
  static constexpr int kRun[] = {84, 86, 89, 91, 93, 96};  // C6 D6 F6 G6 A6 C7
  for (int i = 0; i < 6; ++i) {
    // The jitter only delays, so the first start cannot be negative, and at up to 4 ms it is too
    // small to disturb the 34 ms steps.
    const double t = 0.034 * i + rng.range(0.0, 0.004);
    glint(b, t, midiToHz(kRun[i]), 0.5 + 0.08 * i, 0.08 + 0.01 * i);
    glint(b, t + 0.12, midiToHz(kRun[i] + 12), 0.15, 0.05);  // faint octave echo
  }
  shimmer(b, rng, 0.06, 0.03, 0.12, 22.0);
  addRoom(b, 0.25, 0.5, 0.78, 0.3);
  lowpass(b, 11000.0);
  return finish(std::move(b), 0.001, 0.08);
}

}  // namespace

// Names must match exactly. main.cpp sends every clip that is not the music loop here, so a new
// effect in its list needs a branch. Generators are created inside each recipe, so the order of
// rendering does not affect the noise. An unknown name throws, which main reports before exiting
// with 1.
Rendered renderEffect(std::string_view file) {
  if (file == "button_click.wav") return buttonClick();
  if (file == "game_start.wav") return gameStart();
  if (file == "game_over.wav") return gameOver();
  if (file == "score_1.wav") return score(1);
  if (file == "score_2.wav") return score(2);
  if (file == "score_3.wav") return score(3);
  if (file == "score_4.wav") return score(4);
  if (file == "time_left.wav") return timeLeft();
  if (file == "trash_used.wav") return trashUsed();
  if (file == "item_appeared.wav") return itemAppeared();
  if (file == "item_selected.wav") return itemSelected({1900.0, 2.76, 700.0, 0.014, 0.07, 0x5E1});
  if (file == "item_selected_2.wav") return itemSelected({2130.0, 2.9, 780.0, 0.016, 0.08, 0x5E2});
  if (file == "item_dropped.wav") return itemDropped({210.0, 135.0, 520.0, 3150.0, 0.045, 0.15, 0xD01});
  if (file == "item_dropped_2.wav") return itemDropped({190.0, 120.0, 470.0, 3420.0, 0.05, 0.17, 0xD02});
  if (file == "item_collected.wav") return itemCollected();
  throw std::invalid_argument("no recipe for " + std::string(file));
}

}  // namespace sfx
