/*
 * Judges finished WAV clips against their ClipSpec and turns each broken limit into a line of
 * text. checkClip does the measuring on decoded samples, and checkDirectory feeds it the files
 * named in kClips, printing one table row per clip. selfTest runs the same checkClip on synthetic
 * tones with one property set wrong, then damages encoded headers to try decodeWav. Sample values
 * stay in 16-bit units until they are divided by kFullScale, so limits named as fractions need
 * that division first.
 */
#include "check.h"

#include <cstdio>
#include <cmath>
#include <functional>
#include <optional>

#include "loudness.h"
#include "webaudio.h"

namespace sfx {

namespace {

// The negative extreme, -32768, is one step beyond this, which is why the clipping test uses >= on
// the absolute value.
constexpr double kFullScale = 32767.0;
constexpr double kLoudnessToleranceLu = 1.0;
constexpr double kAtCeilingDb = 0.3;       // a clip this close to the ceiling is held back by it
constexpr double kOverCeilingDb = 0.1;     // room for 16-bit rounding
constexpr double kSilenceRmsDb = -45.0;
constexpr double kMaxMean = 0.003;        // ~ -50 dBFS of offset
constexpr double kMaxEdge = 0.002;        // ~ 65 LSB at the first/last sample
constexpr double kMaxLoopEdgeOfPeak = 0.02;  // the loop's very first play starts from near silence
constexpr double kMaxSeamOfPeak = 0.05;   // loop seam step relative to the loop's peak
// checkClip reads samples 0..32 and the last 33, so its minimum of 2 * 32 + 2 = 66 frames is what
// keeps these two runs inside the clip and apart.
constexpr std::size_t kSeamWindow = 32;   // samples either side of the seam

// Digital silence would give minus infinity; -200 stands in for it and matches the defaults in
// ClipStats.
double toDb(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -200.0; }

// The arguments go through C varargs, so each must match its specifier (%zu for std::size_t) and a
// std::string has to be passed as c_str(). Text beyond 255 characters is cut off.
template <typename... Args>
std::string format(const char* fmt, Args... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

}  // namespace

// Problems accumulate, so one clip can report several. The early returns guard the arithmetic that
// follows, and they leave *stats untouched.
std::vector<std::string> checkClip(const ClipSpec& spec, const Wav& wav, ClipStats* stats, Package package) {
  std::vector<std::string> problems;
  const bool loop = spec.kind == ClipKind::MusicLoop;
  const bool webLoop = loop && package == Package::Web;
  // Only the web music loop has its own rate; effects are held to kSampleRate in both packages.
  const int rate = webLoop ? kWebMusicRate : kSampleRate;
  if (wav.sampleRate != rate) problems.push_back(format("format: sample rate %d Hz, expected %d Hz", wav.sampleRate, rate));
  if (wav.bitsPerSample != 16) problems.push_back(format("format: %d bits per sample", wav.bitsPerSample));
  // The channel count is the stride of every sample lookup below, so nothing more can be measured
  // when it is out of range.
  if (wav.channels < 1 || wav.channels > 2) {
    problems.push_back(format("format: %d channels", wav.channels));
    return problems;
  }
  if (!loop && wav.channels != 1) problems.push_back(format("format: effects are mono, got %d channels", wav.channels));
  if (webLoop && wav.channels != 1) problems.push_back(format("format: the page's loop is mono, got %d channels", wav.channels));
  // Such a rate has already been reported as a mismatch above; stopping here keeps it out of the
  // duration and the loudness meters.
  if (wav.sampleRate <= 0) return problems;

  const auto channels = static_cast<std::size_t>(wav.channels);
  const std::size_t frames = wav.frames();
  if (frames < 2 * kSeamWindow + 2) {
    problems.push_back(format("length: only %zu frames", frames));
    return problems;
  }
  ClipStats s;
  s.seconds = wav.seconds();
  if (s.seconds < spec.minSeconds || s.seconds > spec.maxSeconds) {
    problems.push_back(format("length: %.3f s, expected %.2f..%.2f s", s.seconds, spec.minSeconds, spec.maxSeconds));
  }

  // Samples are interleaved: in a stereo clip, frame 10 of channel 1 is samples[10 * 2 + 1], index
  // 21.
  const auto at = [&](std::size_t frame, std::size_t c) { return static_cast<double>(wav.samples[frame * channels + c]); };
  double peak = 0.0;
  double sumSquares = 0.0;
  std::size_t clipped = 0;
  for (std::size_t c = 0; c < channels; ++c) {
    // The sum restarts for each channel so that opposite offsets on left and right cannot cancel.
    // Peak, squares and the clipped count run across all channels.
    double sum = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
      const double v = at(i, c);
      if (std::abs(v) >= kFullScale) ++clipped;
      peak = std::max(peak, std::abs(v));
      sum += v;
      sumSquares += v * v;
    }
    const double mean = sum / static_cast<double>(frames) / kFullScale;
    s.maxAbsMean = std::max(s.maxAbsMean, std::abs(mean));
    if (std::abs(mean) > kMaxMean) problems.push_back(format("dc: channel %zu mean offset %.4f of full scale", c, mean));
  }
  s.peakDb = toDb(peak / kFullScale);
  s.rmsDb = toDb(std::sqrt(sumSquares / static_cast<double>(frames * channels)) / kFullScale);

  // Samples at full scale are also over the ceiling, so the else keeps one fault from being
  // reported twice.
  if (clipped > 0) problems.push_back(format("clipping: %zu samples at full scale", clipped));
  else if (s.peakDb > kPeakCeilingDb + kOverCeilingDb)
    problems.push_back(format("clipping: peak %.2f dBFS above the %.1f dBFS ceiling", s.peakDb, kPeakCeilingDb));
  if (s.rmsDb < kSilenceRmsDb) problems.push_back(format("silence: RMS %.1f dBFS", s.rmsDb));

  // Loudness: effects by their loudest 400 ms, the loop over its length. A clip held back by the peak
  // ceiling may stay under its target, never over it.
  std::vector<Buffer> buffers(channels, Buffer(frames));
  // The meters take one buffer per channel with full scale at 1.0, so the interleaved samples are
  // split and scaled here.
  for (std::size_t c = 0; c < channels; ++c)
    for (std::size_t i = 0; i < frames; ++i) buffers[c][i] = at(i, c) / kFullScale;
  // These are pointers into buffers, which must not be resized while the views are in use.
  std::vector<const Buffer*> views;
  for (const Buffer& b : buffers) views.push_back(&b);
  // The page's mono loop comes out of both speakers, as the desktop's stereo loop does: measured so.
  if (webLoop && views.size() == 1) views.push_back(views.front());
  s.lufs = loop ? integratedLoudness(views, wav.sampleRate) : momentaryLoudness(views, wav.sampleRate);
  const double target = loop ? kMusicLoudnessLufs : kEffectLoudnessLufs;
  // Both halves matter: a clip 4 LU under target passes if its peak is within 0.3 dB of the
  // ceiling, while one 4 LU over is reported whatever its peak.
  const bool heldBack = s.peakDb >= kPeakCeilingDb - kAtCeilingDb && s.lufs < target;
  // A clip below the silence floor has its own message, so its level is not reported as well.
  if (s.rmsDb >= kSilenceRmsDb && std::abs(s.lufs - target) > kLoudnessToleranceLu && !heldBack) {
    problems.push_back(format("level: %.1f LUFS, expected %.1f +/- %.1f", s.lufs, target, kLoudnessToleranceLu));
  }

  for (std::size_t c = 0; c < channels; ++c) {
    const double first = at(0, c);
    const double last = at(frames - 1, c);
    s.maxEdge = std::max({s.maxEdge, std::abs(first) / kFullScale, std::abs(last) / kFullScale});
    // An effect may start or end at most about 65 steps from zero. A loop's limit follows its
    // peak, taken over all channels: a peak of 10000 allows 200.
    const double edgeLimit = loop ? kMaxLoopEdgeOfPeak * peak / kFullScale : kMaxEdge;
    if (std::abs(first) / kFullScale > edgeLimit || std::abs(last) / kFullScale > edgeLimit) {
      problems.push_back(format("edge: channel %zu starts at %.0f and ends at %.0f (clicks)", c, first, last));
    }
    if (!loop) continue;
    // A loop is played end-to-start, so the seam must look like any other step
    // in its neighbourhood and stay small against the loop's peak.
    const double jump = std::abs(last - first);
    // The largest step between neighbouring samples among the first 32 and the last 32 steps, used
    // as the measure of normal movement around the seam.
    double localStep = 0.0;
    for (std::size_t i = 0; i < kSeamWindow; ++i) {
      localStep = std::max(localStep, std::abs(at(i + 1, c) - at(i, c)));
      localStep = std::max(localStep, std::abs(at(frames - 1 - i, c) - at(frames - 2 - i, c)));
    }
    s.maxSeamJump = std::max(s.maxSeamJump, jump / kFullScale);
    // The jump must pass both limits. With a peak of 10000 and a local step of 20 they are 500 and
    // 3 * 20 + 4 = 64, so a jump of 100 fails on the second. The added 4 leaves room for rounding
    // where the signal is almost flat.
    if (jump > kMaxSeamOfPeak * peak || jump > 3.0 * localStep + 4.0) {
      problems.push_back(format("seam: channel %zu jumps %.0f at the loop point (largest nearby step %.0f, peak %.0f)",
                                c, jump, localStep, peak));
    }
  }
  if (stats != nullptr) *stats = s;
  return problems;
}

// The list of clips comes from kClips, not from the folder: a missing file counts as a failure and
// an extra one goes unnoticed. A clip counts once however many problems it has.
int checkDirectory(const std::filesystem::path& dir, Package package) {
  int failures = 0;
  std::printf("%-22s %3s %8s %9s %9s %7s %8s %8s %8s  %s\n", "clip", "ch", "seconds", "peak dB", "rms dB", "LUFS",
              "dc", "edge", "seam", "result");
  for (const ClipSpec& spec : kClips) {
    const std::filesystem::path path = dir / spec.file;
    std::vector<std::string> problems;
    // Fresh for every clip, so an unreadable file prints the -200 dB defaults and not the previous
    // clip's figures.
    ClipStats stats;
    int channels = 0;
    if (const auto bytes = readFile(path)) {
      std::string error;
      if (const auto wav = decodeWav(*bytes, error)) {
        channels = wav->channels;
        problems = checkClip(spec, *wav, &stats, package);
      } else {
        problems.push_back("format: " + error);
      }
    } else {
      problems.push_back("format: cannot read " + path.string());
    }
    const bool loop = spec.kind == ClipKind::MusicLoop;
    // spec.file is a string_view with no promise of a terminating zero, hence the std::string copy
    // for %s. The temporaries behind both c_str() calls live until printf returns.
    std::printf("%-22s %3d %8.3f %9.2f %9.2f %7.1f %8.5f %8.5f %8s  %s\n", std::string(spec.file).c_str(), channels,
                stats.seconds, stats.peakDb, stats.rmsDb, stats.lufs, stats.maxAbsMean, stats.maxEdge,
                loop ? format("%.5f", stats.maxSeamJump).c_str() : "-", problems.empty() ? "ok" : "FAIL");
    for (const std::string& p : problems) std::printf("    %s\n", p.c_str());
    if (!problems.empty()) ++failures;
  }
  std::printf("(dc, edge and seam are fractions of full scale; seam is the loop's last-to-first step;\n"
              " LUFS is the loudest 400 ms for effects, the whole loop for the music)\n");
  return failures;
}

// ------------------------------------------------------------------ self test

namespace {

// An unknown name falls back to the first entry of kClips, so the names passed in must match the
// table exactly.
const ClipSpec& specFor(std::string_view file) {
  for (const ClipSpec& s : kClips) {
    if (s.file == file) return s;
  }
  return kClips.front();
}

// The defaults describe a clean effect that fits time_left.wav, 0.25 s within 0.2..0.32 s, so a
// test case sets only the fields it wants to spoil. When peakDb is set, lufs is ignored.
struct Tone {
  int channels = 1;
  double seconds = 0.25;
  double hz = 880.0;
  double lufs = kEffectLoudnessLufs;  // the tone is scaled to read this (effects' meter, or the loop's)
  std::optional<double> peakDb;       // set: the tone's peak instead of a loudness
  double fade = 0.005;
  double bump = 0.0;   // Hann-shaped offset added on top
  double phase = 0.0;  // start phase in cycles
};

// The order counts: fades come before metering because they lower the reading, and the bump comes
// last so that its height stays a fraction of full scale whatever gain was applied.
Buffer toneBuffer(const Tone& t) {
  Buffer b(samplesFor(t.seconds));
  const double a = t.peakDb ? dbToGain(*t.peakDb) : 0.5;
  const std::size_t n = b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i);
    b[i] = a * std::sin(kTwoPi * (t.phase + t.hz * x / kSampleRate));
  }
  if (t.fade > 0.0) fadeEdges(b, t.fade, t.fade);
  if (!t.peakDb) {
    // The one buffer is listed once per channel, so the meter sees the same layout that makeTone
    // later writes.
    std::vector<const Buffer*> chans(static_cast<std::size_t>(t.channels), &b);
    // Length picks the meter here, where checkClip goes by clip kind. The two agree for kClips,
    // whose effects end by 1.4 s and whose loop lasts at least 16 s.
    const bool loop = t.seconds > 10.0;
    // Target minus reading is the gain in dB: a tone reading 4 LU low is multiplied by about 1.58.
    scale(b, dbToGain(t.lufs - (loop ? integratedLoudness(chans) : momentaryLoudness(chans))));
  }
  for (std::size_t i = 0; i < n; ++i) {
    b[i] += t.bump * (0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n - 1)));
  }
  return b;
}

Wav makeTone(const Tone& t) {
  const Buffer b = toneBuffer(t);
  std::vector<const Buffer*> chans(static_cast<std::size_t>(t.channels), &b);
  return toWav(chans);
}

// The colon must follow directly, so a longer word that merely begins with the category does not
// match. The size test comes first to keep the index in range.
bool hasCategory(const std::vector<std::string>& problems, std::string_view category) {
  for (const std::string& p : problems) {
    if (p.starts_with(category) && p.size() > category.size() && p[category.size()] == ':') return true;
  }
  return false;
}

}  // namespace

int selfTest() {
  int wrong = 0;
  // An empty category demands no problems at all. Otherwise one problem of that category is enough
  // and others may accompany it; the matching one is printed in preference to the first.
  const auto expect = [&](const char* name, const ClipSpec& spec, const Wav& wav, std::string_view category) {
    const std::vector<std::string> problems = checkClip(spec, wav);
    const bool good = category.empty() ? problems.empty() : hasCategory(problems, category);
    std::string shown = problems.empty() ? "accepted" : problems.front();
    for (const std::string& p : problems) {
      if (!category.empty() && p.starts_with(category)) shown = p;
    }
    std::printf("%-4s %-34s -> %s\n", good ? "ok" : "FAIL", name, shown.c_str());
    if (!good) ++wrong;
  };
  const ClipSpec& effect = specFor("time_left.wav");
  const ClipSpec& music = specFor("music_loop.wav");

  expect("clean effect is accepted", effect, makeTone({}), "");
  {
    Tone t;
    t.peakDb = 3.0;
    expect("overdriven effect is clipping", effect, makeTone(t), "clipping");
  }
  {
    Tone t;
    // A sine with this peak has an RMS near -23 dBFS, well above the -45 silence floor, so the
    // level test is not skipped.
    t.peakDb = -20.0;
    expect("quiet effect misses the level", effect, makeTone(t), "level");
  }
  {
    Tone t;
    t.lufs = -9.0;
    expect("loud effect misses the level", effect, makeTone(t), "level");
  }
  {
    Tone t;
    t.peakDb = -0.5;
    expect("effect over the ceiling clips", effect, makeTone(t), "clipping");
  }
  {
    // A click held back by the peak ceiling reads under its target, and that is fine.
    Tone t;
    t.seconds = 0.045;
    t.hz = 400.0;
    t.peakDb = kPeakCeilingDb;
    expect("short click at the ceiling is accepted", specFor("button_click.wav"), makeTone(t), "");
  }
  {
    Tone t;
    // Far below one 16-bit step, which is about -90 dBFS.
    t.peakDb = -150.0;
    expect("silent effect", effect, makeTone(t), "silence");
  }
  {
    Tone t;
    // A Hann shape averages half its height, so the mean is about 0.015, five times kMaxMean,
    // while the ends stay at zero.
    t.bump = 0.03;
    expect("offset effect has dc", effect, makeTone(t), "dc");
  }
  {
    Tone t;
    // A quarter-cycle phase starts the sine at its crest; the fade has to be off or it would pull
    // that first sample to zero.
    t.fade = 0.0;
    t.phase = 0.25;
    expect("unfaded effect clicks", effect, makeTone(t), "edge");
  }
  {
    Tone t;
    t.channels = 2;
    expect("stereo effect is rejected", effect, makeTone(t), "format");
  }
  {
    Wav w = makeTone({});
    w.sampleRate = 22050;
    expect("wrong sample rate is rejected", effect, w, "format");
  }
  {
    Tone t;
    t.seconds = 1.0;
    expect("overlong effect is rejected", effect, makeTone(t), "length");
  }
  {
    // 55 Hz over 18 s is a whole number of cycles: a perfect loop.
    Tone t{.channels = 2, .seconds = 18.0, .hz = 55.0, .lufs = kMusicLoudnessLufs, .fade = 0.0};
    expect("seamless loop is accepted", music, makeTone(t), "");
    // The same tone is reused from here on, with earlier changes put back before the next one, so
    // the order of these cases matters.
    t.lufs = kEffectLoudnessLufs;
    expect("loop as loud as the effects", music, makeTone(t), "level");
    t.lufs = kMusicLoudnessLufs;
    // Still 990 whole cycles, so the seam stays continuous; only the distance of the ends from
    // zero is at fault.
    t.phase = 0.25;
    expect("loop starting at a crest clicks", music, makeTone(t), "edge");
    t.phase = 0.0;
    // 55.7 * 18 = 1002.6 cycles, so the loop stops 0.6 of the way through a cycle, at about -0.59
    // of its peak, and then jumps back to zero.
    t.hz = 55.7;
    expect("loop with a seam jump is rejected", music, makeTone(t), "seam");
  }

  {
    // The meter against the standard's reference: a 997 Hz sine peaking at -18 dBFS in one channel
    // reads -18 - 3.01 LUFS.
    Tone t{.seconds = 2.0, .hz = 997.0, .peakDb = -18.0, .fade = 0.0};
    // Setting peakDb keeps toneBuffer from scaling with the meter, which would otherwise be tested
    // against its own reading.
    const Buffer b = toneBuffer(t);
    const double lufs = integratedLoudness({&b});
    const bool good = std::abs(lufs - (-21.01)) < 0.1;
    std::printf("%-4s %-34s -> %.2f LUFS\n", good ? "ok" : "FAIL", "meter reads the reference sine", lufs);
    if (!good) ++wrong;
  }

  // Header damage must be caught by the parser.
  const std::vector<std::uint8_t> good = encodeWav(makeTone({}));
  // The bytes are taken by value. Any rejection counts as a pass; the error text is printed but
  // not compared.
  const auto expectBroken = [&](const char* name, std::vector<std::uint8_t> bytes) {
    std::string error;
    const bool rejected = !decodeWav(bytes, error).has_value();
    std::printf("%-4s %-34s -> %s\n", rejected ? "ok" : "FAIL", name, rejected ? error.c_str() : "accepted");
    if (!rejected) ++wrong;
  };
  {
    // Without this case a parser that refused everything would pass all the damage tests below.
    std::string error;
    const bool parsed = decodeWav(good, error).has_value();
    std::printf("%-4s %-34s -> %s\n", parsed ? "ok" : "FAIL", "intact header parses", parsed ? "accepted" : error.c_str());
    if (!parsed) ++wrong;
  }
  {
    auto bytes = good;
    bytes.resize(bytes.size() - 10);
    expectBroken("truncated file", bytes);
  }
  {
    auto bytes = good;
    // The offset relies on the format chunk coming first: 12 bytes of RIFF header plus 8 of chunk
    // header.
    bytes[20] = 3;  // IEEE float format tag
    expectBroken("non-PCM format tag", bytes);
  }
  {
    auto bytes = good;
    // Mono 16-bit frames take 2 bytes.
    bytes[32] = 3;  // block align that matches no layout
    expectBroken("bad block align", bytes);
  }
  {
    auto bytes = good;
    bytes[0] = 'X';
    expectBroken("missing RIFF tag", bytes);
  }
  wrong += webSelfTest();
  std::printf("%s\n", wrong == 0 ? "checker self-test passed" : "checker self-test FAILED");
  return wrong;
}

}  // namespace sfx
