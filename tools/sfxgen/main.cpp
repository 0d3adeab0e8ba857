// tess_sfxgen - synthesises all of Tessaroo's sounds from scratch.
//
//   tess_sfxgen OUT_DIR        write every clip as 16-bit PCM WAV (44.1 kHz) into OUT_DIR
//   tess_sfxgen --check DIR    read the clips back and validate them (exit 1 on any fault)
//   tess_sfxgen --self-test    prove the validator rejects broken clips
//   tess_sfxgen --web DIR WEB_DIR   write the browser page's copy of the clips in DIR into WEB_DIR
//                              (the effects as they are, the music loop mono at 22.05 kHz)
//   tess_sfxgen --check-web WEB_DIR validate the page's copy
//
// No samples, no libraries, no wall-clock or random-device input: every bit of
// noise comes from a PCG32 seeded per clip, so the output is byte-identical on
// every run. Effects are mono, mastered to -14 LUFS (loudest 400 ms window);
// the music loop is stereo at -18 LUFS so it sits a little under them; no
// sample goes above -3 dBFS, so the shortest clicks stay soft.
// Every effect starts
// and ends on an exact zero (short raised-cosine fades) and has its residual DC
// removed.
//
// Recipes
//   button_click     60 ms. Sine "pop" gliding 1250 -> 640 Hz (7 ms), 11 ms decay,
//                    two short woody partials and a 1 ms band-passed noise tick,
//                    low-passed at 7 kHz.
//   game_start       0.8 s. C5-F5-A5-C6 arpeggio (75 ms apart) of glassy FM bells
//                    (1:1 body, +/-7 cent layers, 1:3.5 ting an octave up), landing on
//                    a bright F6 over a soft F major triad with two high glints; small room.
//   game_over        1.2 s. A5-G5-F5-C5 in a mellow bell voice, settling on a warm
//                    strummed F major chord with an F3 underneath; larger, darker room.
//   score_1..4       0.5 / 0.6 / 0.75 / 0.9 s. A strummed major chord on C5, D5, E5, G5
//                    respectively: triad -> +octave -> +low root and 10th -> two octaves
//                    with the 12th. Brightness, detuned doubling, decay, glint cascade
//                    (5, 8, 11, 14 glints an octave up) and room grow with the level;
//                    3 and 4 add fluttering high "air", 4 adds a sub octave.
//   time_left        0.25 s. Soft 1:2 FM chime on A5 with a 5-cent double and a quiet
//                    wooden tick on top, 70 ms decay, low-passed at 6 kHz.
//   trash_used       0.35 s. White noise through a band-pass sweeping 3.2 kHz -> 450 Hz
//                    under a swell-and-fade envelope, sprinkled with 34 tiny band-passed
//                    crackles (the crumple), low-passed at 7 kHz.
//   item_appeared    0.15 s. Bubble: sine rising 460 -> 1180 Hz with a touch of 2nd
//                    harmonic, a faint 2.35 kHz pip, tiny room.
//   item_selected    70 / 80 ms (two variants). Bright tick at 1.9 / 2.13 kHz sliding
//                    up into pitch, with an upper partial (2.76x / 2.9x), a short body
//                    blip near 700 / 780 Hz and a hair of noise.
//   item_dropped     150 / 170 ms (two variants). Thump gliding down (210 -> 135 Hz /
//                    190 -> 120 Hz), three wooden modes (1 : 2.52 : 4.7 on 520 / 470 Hz),
//                    a faint glassy partial (3.15 / 3.42 kHz) and a soft noise impact,
//                    low-passed at 5 kHz.
//   item_collected   0.4 s. Quick C6-D6-F6-G6-A6-C7 run of glints with a faint octave
//                    echo 120 ms later, fluttering high air, small bright room.
//   music_loop       19.59 s = 8 bars of 4/4 at 98 BPM in F major (27000 samples a
//                    beat), stereo. Fmaj7 | Dm9 | Bbmaj9 | Csus-C | Fmaj7 | Am7 | Bbmaj9 |
//                    Gm7-C7sus. FM electric piano comping (strummed, gently auto-panned),
//                    marimba melody with a dotted-eighth ping-pong echo, detuned-saw pad
//                    through a 1.4 kHz low-pass, round sine bass, whisper of shaker, hall
//                    reverb. Tails past the loop end are folded onto the start and the
//                    reverb/echo run in steady state, so the loop is seamless. The file
//                    begins at a near-silent point up to 23 ms before the downbeat, so even
//                    the very first play starts without a tick.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "check.h"
#include "clips.h"
#include "wav.h"
#include "webaudio.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: tess_sfxgen OUT_DIR\n"
               "       tess_sfxgen --check DIR\n"
               "       tess_sfxgen --self-test\n"
               "       tess_sfxgen --web DIR WEB_DIR\n"
               "       tess_sfxgen --check-web WEB_DIR\n");
  return 2;
}

int generate(const std::filesystem::path& dir) {
  using Clock = std::chrono::steady_clock;
  const auto began = Clock::now();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "tess_sfxgen: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (const sfx::ClipSpec& spec : sfx::kClips) {
    const sfx::Rendered clip =
        spec.kind == sfx::ClipKind::MusicLoop ? sfx::renderMusicLoop() : sfx::renderEffect(spec.file);
    std::vector<const sfx::Buffer*> channels;
    for (const sfx::Buffer& b : clip.channels) channels.push_back(&b);
    const std::filesystem::path path = dir / spec.file;
    if (!sfx::writeFile(path, sfx::encodeWav(sfx::toWav(channels)))) {
      std::fprintf(stderr, "tess_sfxgen: cannot write %s\n", path.string().c_str());
      return 1;
    }
    double peak = 0.0;
    for (const sfx::Buffer& b : clip.channels) peak = std::max(peak, sfx::peakOf(b));
    const double lufs = spec.kind == sfx::ClipKind::MusicLoop ? sfx::integratedLoudness(channels)
                                                              : sfx::momentaryLoudness(channels);
    std::printf("  %-20s %6.3f s  %zu ch  peak %6.2f dBFS  %6.1f LUFS\n", std::string(spec.file).c_str(),
                static_cast<double>(clip.channels.front().size()) / sfx::kSampleRate, clip.channels.size(),
                20.0 * std::log10(peak), lufs);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  std::printf("tess_sfxgen: wrote %zu clips to %s in %.2f s\n", sfx::kClips.size(), dir.string().c_str(), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 2 && std::strcmp(argv[1], "--self-test") == 0) return sfx::selfTest() == 0 ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return sfx::checkDirectory(argv[2]) == 0 ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--check-web") == 0)
      return sfx::checkDirectory(argv[2], sfx::Package::Web) == 0 ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--web") == 0) return sfx::writeWebClips(argv[2], argv[3]);
    if (argc == 2 && argv[1][0] != '-') return generate(argv[1]);
    return usage();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tess_sfxgen: %s\n", e.what());
    return 1;
  }
}
