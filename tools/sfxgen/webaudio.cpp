#include "webaudio.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "check.h"
#include "clips.h"
#include "loudness.h"
#include "wav.h"

namespace sfx {

namespace {

// Kaiser-windowed sinc, 161 taps: flat (under 0.01 dB) to about 9.6 kHz and more than 80 dB down
// from 11 kHz, so nothing above the new Nyquist frequency folds back into the loop as a whistle.
constexpr int kHalfTaps = 80;
constexpr double kCutoffHz = 10300.0;
constexpr double kKaiserBeta = 7.86;

double besselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

std::vector<double> lowpassTaps() {
  std::vector<double> taps(2 * kHalfTaps + 1);
  const double fc = kCutoffHz / kSampleRate;
  double total = 0.0;
  for (int j = -kHalfTaps; j <= kHalfTaps; ++j) {
    const double sinc = j == 0 ? 2.0 * fc : std::sin(kTwoPi * fc * j) / (kPi * j);
    const double r = static_cast<double>(j) / kHalfTaps;
    const double window = besselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / besselI0(kKaiserBeta);
    taps[static_cast<std::size_t>(j + kHalfTaps)] = sinc * window;
    total += sinc * window;
  }
  for (double& t : taps) t /= total;  // unity gain at DC
  return taps;
}

}  // namespace

Buffer halveLoopToMono(const std::vector<Buffer>& channels) {
  if (channels.empty()) return {};
  const std::size_t n = channels.front().size();
  for (const Buffer& c : channels) {
    if (c.size() != n) throw std::invalid_argument("channels of different lengths");
  }
  // An odd loop would not halve into whole samples, and its length in seconds would drift.
  if (n % 2 != 0 || n < 2 * kHalfTaps + 2) throw std::invalid_argument("loop length must be even and longer than the filter");
  // The mono loop with the filter's reach of the other end on either side: around the seam the
  // filter reads what plays there on repeat.
  const auto reach = static_cast<std::size_t>(kHalfTaps);
  Buffer mono(n + 2 * reach, 0.0);
  for (const Buffer& c : channels) {
    const double weight = 1.0 / static_cast<double>(channels.size());
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] += weight * c[(i + n - reach) % n];
  }
  const std::vector<double> taps = lowpassTaps();
  Buffer out(n / 2);
  for (std::size_t k = 0; k < out.size(); ++k) {
    double acc = 0.0;
    for (std::size_t t = 0; t < taps.size(); ++t) acc += taps[t] * mono[2 * k + t];
    out[k] = acc;
  }
  return out;
}

int writeWebClips(const std::filesystem::path& desktopDir, const std::filesystem::path& webDir) {
  std::error_code ec;
  std::filesystem::create_directories(webDir, ec);
  if (ec) {
    std::fprintf(stderr, "tess_sfxgen: cannot create %s: %s\n", webDir.string().c_str(), ec.message().c_str());
    return 1;
  }
  std::size_t bytesIn = 0, bytesOut = 0;
  for (const ClipSpec& spec : kClips) {
    const std::filesystem::path from = desktopDir / spec.file;
    const std::filesystem::path to = webDir / spec.file;
    const auto bytes = readFile(from);
    if (!bytes) {
      std::fprintf(stderr, "tess_sfxgen: cannot read %s\n", from.string().c_str());
      return 1;
    }
    bytesIn += bytes->size();
    std::vector<std::uint8_t> written = *bytes;
    if (spec.kind == ClipKind::MusicLoop) {
      std::string error;
      const auto wav = decodeWav(*bytes, error);
      if (!wav || wav->sampleRate != kSampleRate) {
        std::fprintf(stderr, "tess_sfxgen: %s: %s\n", from.string().c_str(),
                     wav ? "not at the clips' sample rate" : error.c_str());
        return 1;
      }
      const auto count = static_cast<std::size_t>(wav->channels);
      std::vector<Buffer> channels(count, Buffer(wav->frames()));
      for (std::size_t i = 0; i < wav->frames(); ++i)
        for (std::size_t c = 0; c < count; ++c) channels[c][i] = wav->samples[i * count + c] / 32767.0;
      Buffer mono = halveLoopToMono(channels);
      // Mastered again as it is heard, from both speakers: summing the sides loses a little of the
      // reverb's and the pad's width, and the level must still match the desktop's loop.
      const double lufs = integratedLoudness({&mono, &mono}, kWebMusicRate);
      scale(mono, masteringGain(lufs, peakOf(mono), kMusicLoudnessLufs));
      Wav out = toWav({&mono});
      out.sampleRate = kWebMusicRate;
      written = encodeWav(out);
      std::printf("  %-20s %d Hz %d ch -> %d Hz mono, %zu -> %zu bytes\n", std::string(spec.file).c_str(),
                  wav->sampleRate, wav->channels, kWebMusicRate, bytes->size(), written.size());
    }
    if (!writeFile(to, written)) {
      std::fprintf(stderr, "tess_sfxgen: cannot write %s\n", to.string().c_str());
      return 1;
    }
    bytesOut += written.size();
  }
  std::printf("tess_sfxgen: the page's clips in %s: %zu bytes (the desktop's: %zu)\n", webDir.string().c_str(),
              bytesOut, bytesIn);
  return 0;
}

// ------------------------------------------------------------------ self test

namespace {

// `hz` over `seconds` at the clips' rate; whole cycles make a perfect loop.
Buffer sine(double hz, double seconds, double amplitude, double phase = 0.0) {
  Buffer b(samplesFor(seconds));
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = amplitude * std::sin(kTwoPi * (phase + hz * static_cast<double>(i) / kSampleRate));
  return b;
}

Wav webLoop(const Buffer& mono) {
  Wav w = toWav({&mono});
  w.sampleRate = kWebMusicRate;
  return w;
}

}  // namespace

int webSelfTest() {
  int wrong = 0;
  const auto report = [&](bool good, const char* name, const std::string& shown) {
    std::printf("%-4s %-34s -> %s\n", good ? "ok" : "FAIL", name, shown.c_str());
    if (!good) ++wrong;
  };
  char shown[160];

  {
    // Two different tones, one per side: the output is their average, sample 2k at sample k.
    const Buffer left = sine(1000.0, 2.0, 0.4), right = sine(250.0, 2.0, 0.2, 0.1);
    const Buffer out = halveLoopToMono({left, right});
    double worst = 0.0;
    for (std::size_t k = 0; k < out.size(); ++k)
      worst = std::max(worst, std::abs(out[k] - 0.5 * (left[2 * k] + right[2 * k])));
    std::snprintf(shown, sizeof shown, "%zu samples, worst error %.2g", out.size(), worst);
    report(out.size() == left.size() / 2 && worst < 1e-3, "halving keeps the sides' average", shown);
  }
  {
    // 15 kHz cannot be held at 22.05 kHz; taking every other sample would fold it to a loud 7.05 kHz.
    const Buffer high = sine(15000.0, 2.0, 0.5);
    const double left = peakOf(halveLoopToMono({high}));
    std::snprintf(shown, sizeof shown, "%.1f dB of the input", 20.0 * std::log10(std::max(left, 1e-12) / 0.5));
    report(left < 0.5 * dbToGain(-70.0), "halving drops what would alias", shown);
  }
  {
    // The filter wraps around the loop: halving a loop turned by 2r samples is the halved loop turned
    // by r. Cutting the loop open (silence past the ends) would break this near the seam.
    Rng rng(0x5EA3ULL);
    Buffer noise(4096);
    for (double& v : noise) v = 0.3 * rng.bipolar();
    const std::size_t r = 37;
    Buffer turned(noise.size());
    for (std::size_t i = 0; i < noise.size(); ++i) turned[i] = noise[(i + 2 * r) % noise.size()];
    const Buffer a = halveLoopToMono({noise}), b = halveLoopToMono({turned});
    double worst = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, std::abs(b[k] - a[(k + r) % a.size()]));
    std::snprintf(shown, sizeof shown, "worst difference %.2g", worst);
    report(worst < 1e-12, "halving wraps around the loop", shown);
  }
  {
    // The page's checker: a halved seamless loop at the music's level passes; the desktop's stereo
    // loop, or a mono one at the desktop's rate, is not what the page packs.
    const ClipSpec& music = kClips.back();
    Buffer tone = sine(55.0, 18.0, 0.5);
    Buffer half = halveLoopToMono({tone, tone});
    scale(half, dbToGain(kMusicLoudnessLufs - integratedLoudness({&half, &half}, kWebMusicRate)));
    const auto accepted = checkClip(music, webLoop(half), nullptr, Package::Web);
    report(accepted.empty(), "halved seamless loop is accepted", accepted.empty() ? "accepted" : accepted.front());
    scale(half, dbToGain(-kMusicLoudnessLufs + kEffectLoudnessLufs));
    const auto loud = checkClip(music, webLoop(half), nullptr, Package::Web);
    report(!loud.empty() && loud.front().starts_with("level:"), "page loop as loud as the effects",
           loud.empty() ? "accepted" : loud.front());
    scale(tone, dbToGain(kMusicLoudnessLufs - integratedLoudness({&tone, &tone})));
    const auto stereo = checkClip(music, toWav({&tone, &tone}), nullptr, Package::Web);
    report(!stereo.empty() && stereo.front().starts_with("format:"), "desktop loop in the page is rejected",
           stereo.empty() ? "accepted" : stereo.front());
    const auto fullRate = checkClip(music, toWav({&tone}), nullptr, Package::Web);
    report(!fullRate.empty() && fullRate.front().starts_with("format:"), "full-rate loop in the page is rejected",
           fullRate.empty() ? "accepted" : fullRate.front());
  }
  return wrong;
}

}  // namespace sfx
