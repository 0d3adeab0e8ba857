/*
 * Turns samples into a loudness figure and that figure into a gain. Each channel is filtered in
 * two stages, squared and summed with the others, and the mean power is converted to a logarithmic
 * level, taken either from the loudest window or from the whole signal. The gain function combines
 * that level with the peak, and callers apply the result themselves. Filters are built afresh for
 * each channel, so no state passes between channels or calls.
 */
#include "loudness.h"

#include <algorithm>
#include <cmath>

namespace sfx {

namespace {

struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0.0, z2 = 0.0;
  double process(double x) {
    const double y = b0 * x + z1;
    // z1 needs the previous z2, so it must be updated first.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The two K-weighting stages (a high shelf for the head, a high-pass below 40 Hz) at the clip's rate.
std::vector<double> kWeighted(const Buffer& in, int sampleRate) {
  const double fs = static_cast<double>(sampleRate);
  double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  double k = std::tan(kPi * f0 / fs);
  const double vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1.0 + k / q + k * k;
  Biquad shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
               2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  f0 = 38.13547087602444;
  q = 0.5003270373238773;
  k = std::tan(kPi * f0 / fs);
  a0 = 1.0 + k / q + k * k;
  // The first three coefficients sum to zero, so a constant offset adds no lasting loudness.
  Biquad highpass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  std::vector<double> out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) out[i] = highpass.process(shelf.process(in[i]));
  return out;
}

double toLufs(double meanSquare) { return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10(meanSquare) : -200.0; }

}  // namespace

double momentaryLoudness(const std::vector<const Buffer*>& channels, int sampleRate) {
  const std::size_t window = static_cast<std::size_t>(0.4 * sampleRate);
  const std::size_t hop = static_cast<std::size_t>(0.1 * sampleRate);
  std::vector<std::vector<double>> squares;
  std::size_t n = 0;
  for (const Buffer* c : channels) {
    std::vector<double> w = kWeighted(*c, sampleRate);
    for (double& v : w) v *= v;
    n = std::max(n, w.size());
    squares.push_back(std::move(w));
  }
  double loudest = 0.0;
  // Testing start == 0 guarantees one pass even for a clip shorter than the window.
  for (std::size_t start = 0; start == 0 || start + window <= n; start += hop) {
    double sum = 0.0;
    for (const auto& s : squares)
      for (std::size_t i = start; i < std::min(s.size(), start + window); ++i) sum += s[i];
    // Dividing by the full window makes short clips read low: 60 ms of steady sound measures about
    // 8 dB under the same sound filling 400 ms.
    loudest = std::max(loudest, sum / static_cast<double>(window));
    if (n < window) break;
  }
  return toLufs(loudest);
}

double integratedLoudness(const std::vector<const Buffer*>& channels, int sampleRate) {
  double sum = 0.0;
  std::size_t n = 0;
  for (const Buffer* c : channels) {
    for (double v : kWeighted(*c, sampleRate)) sum += v * v;
    n = std::max(n, c->size());
  }
  return n ? toLufs(sum / static_cast<double>(n)) : -200.0;
}

double masteringGain(double loudnessLufs, double peak, double targetLufs) {
  double gain = dbToGain(targetLufs - loudnessLufs);
  // The smaller gain wins. Going from -20 to -14 LUFS asks for about 2.0, but a peak of 0.5 allows
  // only about 1.42. A zero peak skips the division.
  if (peak > 0.0) gain = std::min(gain, dbToGain(kPeakCeilingDb) / peak);
  return gain;
}

}  // namespace sfx
