// The background loop: eight bars in F major at 98 BPM.
//
// Seamlessness: every part is rendered into a buffer that is longer than the
// loop, and whatever rings past the loop end is folded back onto the start, so
// the release of bar 8 plays under bar 1 exactly as it would on repeat. The
// room, echo and master filters then run over two passes of that periodic
// signal and only the second pass is kept, so their tails wrap as well. The
// result is periodic to far below one LSB: the last sample flows into the first.
#include <array>

#include "clips.h"
#include "voices.h"

namespace sfx {

namespace {

constexpr double kBpm = 98.0;
constexpr std::size_t kBeat = 27000;  // samples per beat at 98 BPM
static_assert(kBeat * 98 == 60 * static_cast<std::size_t>(kSampleRate));
constexpr int kBars = 8;
constexpr std::size_t kLoop = kBeat * 4 * kBars;
constexpr double kBeatSeconds = 60.0 / kBpm;
constexpr double kTailSeconds = 6.0;
constexpr std::size_t kStartSearch = 1024;  // samples before the downbeat

double beats(double b) { return b * kBeatSeconds; }

struct Chord {
  double beat;   // start, in beats from the top of the loop
  double length; // in beats
  int bass;
  std::array<int, 4> voicing;
};

// Fmaj7 | Dm9 | Bbmaj9 | Csus - C | Fmaj7 | Am7 | Bbmaj9 | Gm7 - C7sus
constexpr Chord kChords[] = {
    {0, 4, 41, {53, 57, 60, 64}},  {4, 4, 38, {53, 57, 60, 64}},  {8, 4, 34, {53, 57, 60, 62}},
    {12, 2, 36, {53, 55, 60, 62}}, {14, 2, 36, {52, 55, 60, 64}}, {16, 4, 41, {53, 57, 60, 64}},
    {20, 4, 45, {55, 57, 60, 64}}, {24, 4, 46, {53, 57, 60, 62}}, {28, 2, 43, {53, 55, 58, 62}},
    {30, 2, 36, {53, 55, 58, 60}},
};

struct Hit {
  double beat;
  double gate;
  double velocity;
};
constexpr Hit kBarComp[] = {{0.0, 1.4, 0.85}, {1.5, 1.0, 0.6}, {3.0, 0.9, 0.65}};
constexpr Hit kHalfComp[] = {{0.0, 1.4, 0.8}, {1.5, 0.45, 0.55}};

struct MelodyNote {
  double beat;
  int note;
  double velocity;
};

// Marimba line over F major pentatonic (plus E), two four-bar phrases.
constexpr MelodyNote kMelody[] = {
    {0.0, 72, 0.8},   {0.5, 77, 0.6},   {1.0, 81, 0.75},  {2.0, 79, 0.65},  {3.0, 77, 0.6},
    {4.5, 76, 0.6},   {5.0, 77, 0.7},   {5.5, 81, 0.65},  {6.5, 74, 0.7},
    {8.0, 74, 0.75},  {8.5, 77, 0.6},   {9.0, 81, 0.7},   {10.0, 84, 0.75}, {11.0, 81, 0.6},
    {12.5, 79, 0.65}, {13.5, 77, 0.6},  {14.0, 76, 0.7},  {15.0, 72, 0.65},
    {16.0, 72, 0.8},  {16.5, 77, 0.6},  {17.0, 81, 0.75}, {18.0, 79, 0.65}, {19.0, 76, 0.6},
    {20.5, 76, 0.6},  {21.0, 79, 0.7},  {21.5, 84, 0.7},  {22.5, 81, 0.7},
    {24.0, 74, 0.75}, {24.5, 77, 0.6},  {25.0, 81, 0.7},  {26.0, 84, 0.75}, {26.5, 86, 0.65},
    {27.0, 84, 0.6},
    {28.5, 81, 0.65}, {29.0, 79, 0.6},  {30.0, 77, 0.7},  {31.0, 79, 0.6},
};

// Soft FM electric piano: 1:1 body whose brightness follows velocity, plus a
// short 1:14 "tine" ping on the attack.
void epNote(Buffer& bus, double start, double hz, double velocity, double gate) {
  constexpr double kRelease = 0.35;
  const double tau = 1.5 * std::pow(220.0 / hz, 0.35);
  const auto held = [&](double t) {
    return smoothRamp(t, 0.003) * std::exp(-t / tau) * (0.7 + 0.3 * std::exp(-t / 0.12));
  };
  const double atGate = held(gate);
  const std::size_t i0 = samplesFor(start);
  const std::size_t n = samplesFor(gate + 6.0 * kRelease);
  const std::size_t taper = samplesFor(0.02);
  const double w = kTwoPi * hz / kSampleRate;
  for (std::size_t k = 0; k < n && i0 + k < bus.size(); ++k) {
    const double t = static_cast<double>(k) / kSampleRate;
    const double kd = static_cast<double>(k);
    const double env = (t < gate ? held(t) : atGate * std::exp(-(t - gate) / kRelease)) * tailTaper(k, n, taper);
    const double index = velocity * (0.35 + 1.3 * std::exp(-t / 0.3));
    const double body = std::sin(w * kd + index * std::sin(w * kd));
    const double tine = 0.14 * velocity * std::exp(-t / 0.3) *
                        std::sin(w * kd + 0.8 * std::exp(-t / 0.012) * std::sin(14.0 * w * kd));
    bus[i0 + k] += velocity * env * (body + tine);
  }
}

// Marimba: struck-bar partials near 1 : 3.93 : 9.2 with a soft mallet tick.
void marimbaNote(Buffer& bus, Rng& rng, double start, double hz, double velocity) {
  const double tau = 0.55 * std::pow(523.0 / hz, 0.4);
  const Partial partials[] = {{1.0, 1.0, tau}, {3.93, 0.35, 0.09}, {9.2, 0.06, 0.03}};
  addModal(bus, start, hz, velocity, 0.0015, tau * 7.0, partials);
  addNoiseBurst(bus, rng, start, 0.08 * velocity, 2.0 * hz, 0.8, 0.0003, 0.002, 0.01);
}

// Warm pad: three detuned band-limited saws through a gentle low-pass.
void padNote(Buffer& bus, Rng& rng, double start, double hz, double amp, double gate,
             const std::array<double, 3>& detuneCents) {
  const Adsr adsr{.attack = 0.6, .decay = 1.2, .sustain = 0.75, .release = 0.5};
  const std::size_t i0 = samplesFor(start);
  const std::size_t n = samplesFor(adsr.length(gate));
  const std::size_t taper = samplesFor(0.05);
  std::array<double, 3> phase{};
  std::array<double, 3> step{};
  for (std::size_t v = 0; v < 3; ++v) {
    phase[v] = rng.uniform();
    step[v] = hz * centsToRatio(detuneCents[v]) / kSampleRate;
  }
  const auto blep = [](double p, double dt) {
    if (p < dt) {
      const double x = p / dt;
      return x + x - x * x - 1.0;
    }
    if (p > 1.0 - dt) {
      const double x = (p - 1.0) / dt;
      return x * x + x + x + 1.0;
    }
    return 0.0;
  };
  Svf lp(1400.0, 0.6);
  for (std::size_t k = 0; k < n && i0 + k < bus.size(); ++k) {
    const double t = static_cast<double>(k) / kSampleRate;
    double saw = 0.0;
    for (std::size_t v = 0; v < 3; ++v) {
      saw += 2.0 * phase[v] - 1.0 - blep(phase[v], step[v]);
      phase[v] += step[v];
      if (phase[v] >= 1.0) phase[v] -= 1.0;
    }
    bus[i0 + k] += amp * adsr(t, gate) * tailTaper(k, n, taper) * lp.process(saw / 3.0).low;
  }
}

// Round sine bass with a little 2nd/3rd harmonic so it reads on small speakers.
void bassNote(Buffer& bus, double start, double hz, double velocity, double gate) {
  const Adsr adsr{.attack = 0.006, .decay = 0.35, .sustain = 0.55, .release = 0.09};
  const std::size_t i0 = samplesFor(start);
  const std::size_t n = samplesFor(adsr.length(gate));
  const std::size_t taper = samplesFor(0.01);
  const double w = kTwoPi * hz / kSampleRate;
  for (std::size_t k = 0; k < n && i0 + k < bus.size(); ++k) {
    const double t = static_cast<double>(k) / kSampleRate;
    const double kd = static_cast<double>(k);
    const double s = std::sin(w * kd) + (0.12 + 0.3 * std::exp(-t / 0.15)) * std::sin(2.0 * w * kd) +
                     0.06 * std::sin(3.0 * w * kd);
    bus[i0 + k] += velocity * adsr(t, gate) * tailTaper(k, n, taper) * s;
  }
}

// Folds everything that rang past the loop end back onto the start.
void fold(Buffer& bus) {
  for (std::size_t i = kLoop; i < bus.size(); ++i) bus[i - kLoop] += bus[i];
  bus.resize(kLoop);
}

// Ping-pong echo with darkened repeats.
class PingPong {
public:
  PingPong(std::size_t delay, double feedback) : left_(delay, 0.0), right_(delay, 0.0), feedback_(feedback) {}
  std::pair<double, double> process(double in) {
    const double l = left_[idx_];
    const double r = right_[idx_];
    left_[idx_] = in + feedback_ * toneR_.process(r);
    right_[idx_] = feedback_ * toneL_.process(l);
    if (++idx_ == left_.size()) idx_ = 0;
    return {l, r};
  }

private:
  std::vector<double> left_;
  std::vector<double> right_;
  double feedback_;
  OnePoleLowpass toneL_{3000.0};
  OnePoleLowpass toneR_{3000.0};
  std::size_t idx_ = 0;
};

}  // namespace

Rendered renderMusicLoop() {
  const std::size_t busLength = kLoop + samplesFor(kTailSeconds);
  Buffer ep(busLength), marimba(busLength), padL(busLength), padR(busLength), bass(busLength),
      shaker(busLength);
  Rng rng(0x7E55A400ULL);

  for (const Chord& c : kChords) {
    // Electric piano comping, strummed upwards a few ms per note.
    const std::span<const Hit> comp = c.length >= 4 ? std::span<const Hit>(kBarComp) : std::span<const Hit>(kHalfComp);
    for (const Hit& h : comp) {
      for (std::size_t v = 0; v < c.voicing.size(); ++v) {
        const double start = beats(c.beat + h.beat) + 0.008 * static_cast<double>(v) + rng.range(0.0, 0.003);
        const double velocity = h.velocity * rng.range(0.92, 1.04);
        epNote(ep, start, midiToHz(c.voicing[v]), velocity, beats(h.gate));
      }
    }
    // Pad holds the chord; the two sides use different detunings for width.
    const double gate = beats(c.length) + 0.05;
    for (int note : c.voicing) {
      padNote(padL, rng, beats(c.beat), midiToHz(note), 1.0, gate, {-9.0, 0.0, 7.0});
      padNote(padR, rng, beats(c.beat), midiToHz(note), 1.0, gate, {-6.0, 2.0, 10.0});
    }
    // Bass: root, a push on the "and" of two, the fifth on four.
    const double root = midiToHz(c.bass);
    if (c.length >= 4) {
      bassNote(bass, beats(c.beat), root, 1.0, beats(2.3));
      bassNote(bass, beats(c.beat + 2.5), root, 0.6, beats(0.45));
      bassNote(bass, beats(c.beat + 3.0), root * semitones(7), 0.75, beats(0.9));
    } else {
      bassNote(bass, beats(c.beat), root, 1.0, beats(1.3));
      bassNote(bass, beats(c.beat + 1.5), root, 0.6, beats(0.45));
    }
  }

  for (const MelodyNote& m : kMelody) {
    marimbaNote(marimba, rng, beats(m.beat), midiToHz(m.note), m.velocity * rng.range(0.95, 1.05));
  }

  // Shaker on every eighth, leaning on the off-beats.
  for (int e = 0; e < kBars * 8; ++e) {
    const double accent = (e % 2 == 1) ? 0.7 : 0.35;
    addNoiseBurst(shaker, rng, beats(0.5 * e), accent * rng.range(0.85, 1.1), 8000.0, 0.7, 0.006, 0.03, 0.12);
  }

  for (Buffer* bus : {&ep, &marimba, &padL, &padR, &bass, &shaker}) fold(*bus);

  // Mix to stereo dry, reverb send and echo send.
  Buffer dryL(kLoop), dryR(kLoop), roomSend(kLoop), echoSend(kLoop);
  const auto place = [&](std::size_t i, double v, double pan) {
    dryL[i] += v * std::cos(pan * kPi * 0.5);
    dryR[i] += v * std::sin(pan * kPi * 0.5);
  };
  for (std::size_t i = 0; i < kLoop; ++i) {
    // The piano drifts gently across the stereo field, one sweep every two beats.
    const double epPan = 0.5 + 0.16 * std::sin(kTwoPi * static_cast<double>(i) / static_cast<double>(2 * kBeat));
    place(i, 0.36 * ep[i], epPan);
    place(i, 0.55 * marimba[i], 0.62);
    place(i, 0.42 * bass[i], 0.5);
    place(i, 0.2 * shaker[i], 0.38);
    dryL[i] += 0.14 * padL[i];
    dryR[i] += 0.14 * padR[i];
    roomSend[i] = 0.25 * 0.36 * ep[i] + 0.3 * 0.55 * marimba[i] + 0.35 * 0.07 * (padL[i] + padR[i]) +
                  0.04 * 0.42 * bass[i] + 0.1 * 0.2 * shaker[i];
    echoSend[i] = 0.55 * marimba[i];
  }

  Reverb room(1.0, 0.82, 0.4);
  PingPong echo(kBeat * 3 / 4, 0.35);
  OnePoleLowpass toneL(12000.0), toneR(12000.0);
  DcBlocker dcL(15.0), dcR(15.0);
  Buffer outL(kLoop), outR(kLoop);
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < kLoop; ++i) {
      const auto [rl, rr] = room.process(roomSend[i]);
      const auto [el, er] = echo.process(echoSend[i]);
      const double l = dcL.process(toneL.process(dryL[i] + 0.9 * rl + 0.22 * el));
      const double r = dcR.process(toneR.process(dryR[i] + 0.9 * rr + 0.22 * er));
      if (pass == 1) {
        outL[i] = l;
        outR[i] = r;
      }
    }
  }

  const double peak = std::max(peakOf(outL), peakOf(outR));
  const double gain = masteringGain(integratedLoudness({&outL, &outR}), peak, kMusicLoudnessLufs);
  scale(outL, gain);
  scale(outR, gain);

  // The loop is continuous everywhere, but the very first play starts from
  // silence. Begin the file at the quietest point of the last ~23 ms before the
  // downbeat, where both channels are close to a zero crossing, so that first
  // start does not tick. The loop stays exactly eight bars long.
  std::size_t lead = 0;
  double quietest = 1e9;
  for (std::size_t d = 0; d < kStartSearch; ++d) {
    const std::size_t i = (kLoop - d) % kLoop;
    const double level = std::max(std::abs(outL[i]), std::abs(outR[i]));
    if (level < quietest) {
      quietest = level;
      lead = d;
    }
  }
  const auto begin = static_cast<std::ptrdiff_t>((kLoop - lead) % kLoop);
  std::rotate(outL.begin(), outL.begin() + begin, outL.end());
  std::rotate(outR.begin(), outR.begin() + begin, outR.end());
  Rendered r;
  r.channels.push_back(std::move(outL));
  r.channels.push_back(std::move(outR));
  return r;
}

}  // namespace sfx
