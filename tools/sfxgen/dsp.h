// Small DSP toolkit for the offline sound synthesiser: a seeded generator,
// envelopes, filters, a compact reverb and a few buffer helpers.
// Everything works on double-precision mono buffers at a fixed sample rate.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sfx {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

using Buffer = std::vector<double>;

inline std::size_t samplesFor(double seconds) {
  return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}
inline double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
inline double centsToRatio(double cents) { return std::pow(2.0, cents / 1200.0); }
inline double semitones(double st) { return std::pow(2.0, st / 12.0); }
inline double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// PCG32. Every clip seeds its own generator so clips do not depend on each other.
class Rng {
public:
  explicit Rng(std::uint64_t seed) {
    next();
    state_ += seed;
    next();
  }
  std::uint32_t next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + kIncrement;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rot = static_cast<std::uint32_t>(old >> 59U);
    return (xorshifted >> rot) | (xorshifted << ((32U - rot) & 31U));
  }
  double uniform() { return next() * (1.0 / 4294967296.0); }  // [0, 1)
  double bipolar() { return 2.0 * uniform() - 1.0; }           // [-1, 1)
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
  static constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
  std::uint64_t state_ = 0;
};

// ---------------------------------------------------------------- envelopes

// Raised-cosine ramp from 0 to 1 over `length` seconds.
inline double smoothRamp(double t, double length) {
  if (t <= 0.0) return 0.0;
  if (length <= 0.0 || t >= length) return 1.0;
  return 0.5 - 0.5 * std::cos(kPi * t / length);
}

// Percussive envelope: smooth attack, then exponential decay with time constant `tau`.
inline double percEnv(double t, double attack, double tau) {
  if (t <= 0.0) return 0.0;
  if (t < attack) return smoothRamp(t, attack);
  return std::exp(-(t - attack) / tau);
}

// ADSR with exponential decay and release; `gate` is how long the note is held.
struct Adsr {
  double attack = 0.01;
  double decay = 0.2;
  double sustain = 0.7;
  double release = 0.3;

  double held(double t) const {
    if (t < attack) return smoothRamp(t, attack);
    return sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
  }
  double operator()(double t, double gate) const {
    if (t <= 0.0) return 0.0;
    if (t < gate) return held(t);
    return held(gate) * std::exp(-(t - gate) / release);
  }
  // Time after which the note is below -60 dB.
  double length(double gate) const { return gate + 7.0 * release; }
};

// Gain that tapers the last `taper` samples of an `n`-sample note to exactly zero,
// so truncated exponential tails never leave a step behind.
inline double tailTaper(std::size_t k, std::size_t n, std::size_t taper) {
  if (taper == 0 || k + taper < n) return 1.0;
  const double x = static_cast<double>(n - 1 - k) / static_cast<double>(taper);
  return 0.5 - 0.5 * std::cos(kPi * std::clamp(x, 0.0, 1.0));
}

// ------------------------------------------------------------------ filters

class OnePoleLowpass {
public:
  explicit OnePoleLowpass(double hz = 1000.0) { setCutoff(hz); }
  void setCutoff(double hz) { a_ = 1.0 - std::exp(-kTwoPi * hz / kSampleRate); }
  double process(double x) {
    y_ += a_ * (x - y_);
    return y_;
  }

private:
  double a_ = 0.0;
  double y_ = 0.0;
};

class DcBlocker {
public:
  explicit DcBlocker(double hz = 20.0) : r_(std::exp(-kTwoPi * hz / kSampleRate)) {}
  double process(double x) {
    const double y = x - x1_ + r_ * y1_;
    x1_ = x;
    y1_ = y;
    return y;
  }

private:
  double r_;
  double x1_ = 0.0;
  double y1_ = 0.0;
};

// Trapezoidal state-variable filter (Simper); cheap enough to retune per sample.
class Svf {
public:
  struct Out {
    double low;
    double band;
    double high;
  };
  Svf(double hz = 1000.0, double q = 0.707) { set(hz, q); }
  void set(double hz, double q) {
    const double f = std::clamp(hz, 10.0, 0.45 * kSampleRate);
    const double g = std::tan(kPi * f / kSampleRate);
    k_ = 1.0 / q;
    a1_ = 1.0 / (1.0 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }
  Out process(double v0) {
    const double v3 = v0 - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, v0 - k_ * v1 - v2};
  }

private:
  double k_ = 1.0, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
  double ic1_ = 0.0, ic2_ = 0.0;
};

// -------------------------------------------------------------------- reverb

// A compact Schroeder/Moorer room: eight damped combs into four allpasses per side.
class Reverb {
public:
  // `size` scales the delay lengths (1 = medium hall), `feedback` sets the tail
  // length, `damping` (0..1) darkens the tail.
  Reverb(double size, double feedback, double damping) {
    static constexpr int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllpasses[4] = {556, 441, 341, 225};
    static constexpr int kStereoSpread = 23;
    for (int side = 0; side < 2; ++side) {
      for (int len : kCombs) {
        combs_[side].push_back(Comb(scaled(len + side * kStereoSpread, size), feedback, damping));
      }
      for (int len : kAllpasses) {
        allpasses_[side].push_back(Allpass(scaled(len + side * kStereoSpread, size)));
      }
    }
  }

  std::pair<double, double> process(double in) {
    const double x = in * kInputGain;
    double out[2] = {0.0, 0.0};
    for (int side = 0; side < 2; ++side) {
      for (Comb& c : combs_[side]) out[side] += c.process(x);
      for (Allpass& a : allpasses_[side]) out[side] = a.process(out[side]);
    }
    return {out[0], out[1]};
  }

private:
  static constexpr double kInputGain = 0.015;

  static std::size_t scaled(int len, double size) {
    return std::max<std::size_t>(8, static_cast<std::size_t>(std::lround(len * size)));
  }

  struct Comb {
    Comb(std::size_t len, double fb, double damp) : buf(len, 0.0), feedback(fb), damping(damp) {}
    double process(double x) {
      const double out = buf[idx];
      store = out * (1.0 - damping) + store * damping;
      buf[idx] = x + store * feedback;
      if (++idx == buf.size()) idx = 0;
      return out;
    }
    std::vector<double> buf;
    std::size_t idx = 0;
    double feedback;
    double damping;
    double store = 0.0;
  };

  struct Allpass {
    explicit Allpass(std::size_t len) : buf(len, 0.0) {}
    double process(double x) {
      const double b = buf[idx];
      buf[idx] = x + b * 0.5;
      if (++idx == buf.size()) idx = 0;
      return b - x;
    }
    std::vector<double> buf;
    std::size_t idx = 0;
  };

  std::vector<Comb> combs_[2];
  std::vector<Allpass> allpasses_[2];
};

// ------------------------------------------------------------ buffer helpers

inline void addSample(Buffer& out, std::size_t i, double v) {
  if (i < out.size()) out[i] += v;
}

inline double peakOf(const Buffer& b) {
  double p = 0.0;
  for (double v : b) p = std::max(p, std::abs(v));
  return p;
}

inline void scale(Buffer& b, double gain) {
  for (double& v : b) v *= gain;
}

inline void normalise(Buffer& b, double peakDb) {
  const double p = peakOf(b);
  if (p > 0.0) scale(b, dbToGain(peakDb) / p);
}

// Raised-cosine fades; the first and last samples end up exactly zero.
inline void fadeEdges(Buffer& b, double fadeIn, double fadeOut) {
  const std::size_t n = b.size();
  const std::size_t in = std::min(n, std::max<std::size_t>(1, samplesFor(fadeIn)));
  const std::size_t out = std::min(n, std::max<std::size_t>(1, samplesFor(fadeOut)));
  for (std::size_t i = 0; i < in; ++i) b[i] *= smoothRamp(static_cast<double>(i), static_cast<double>(in));
  for (std::size_t i = 0; i < out; ++i) {
    b[n - 1 - i] *= smoothRamp(static_cast<double>(i), static_cast<double>(out));
  }
}

// Removes any residual offset with a Hann-shaped correction, which keeps the
// (already silent) edges untouched and leaves the mean exactly zero.
inline void removeDc(Buffer& b) {
  const std::size_t n = b.size();
  if (n < 3) return;
  double sum = 0.0;
  double weight = 0.0;
  Buffer w(n);
  for (std::size_t i = 0; i < n; ++i) {
    w[i] = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n - 1));
    sum += b[i];
    weight += w[i];
  }
  const double k = sum / weight;
  for (std::size_t i = 0; i < n; ++i) b[i] -= k * w[i];
}

inline void lowpass(Buffer& b, double hz) {
  OnePoleLowpass lp(hz);
  for (double& v : b) v = lp.process(v);
}

inline void highpassDc(Buffer& b, double hz) {
  DcBlocker dc(hz);
  for (double& v : b) v = dc.process(v);
}

// Mixes a short mono room into `b` (wet only is added; the dry signal stays as is).
inline void addRoom(Buffer& b, double wet, double size, double feedback, double damping) {
  Reverb room(size, feedback, damping);
  for (double& v : b) {
    const auto [l, r] = room.process(v);
    v += wet * 0.5 * (l + r);
  }
}

}  // namespace sfx
