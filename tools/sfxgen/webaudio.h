// The browser page's copy of the clips. A page is downloaded on every visit, often over a phone's
// connection, and the stereo loop alone would be a third of it; so the page gets the music folded to
// mono at half the rate (a quarter of the bytes) while the effects, short and crisp, stay as they are.
// The desktop's clips are never touched: the page's copy is made from them.
#pragma once

#include <filesystem>
#include <vector>

#include "dsp.h"

namespace sfx {

inline constexpr int kWebMusicRate = kSampleRate / 2;

// Sums the channels to mono and halves the rate: a linear-phase low-pass below the new Nyquist
// frequency, then every other sample. The signal is treated as one period of a loop (the filter wraps
// around the ends), so a seamless loop stays seamless and sample 2k lands on output sample k.
Buffer halveLoopToMono(const std::vector<Buffer>& channels);

// Writes the page's clips into `webDir` from the desktop's clips in `desktopDir`: the effects copied
// byte for byte, the music loop halved and mastered again to the music's loudness. Returns 0 on success.
int writeWebClips(const std::filesystem::path& desktopDir, const std::filesystem::path& webDir);

// Checks the converter on signals with known answers; returns the number of failed cases.
int webSelfTest();

}  // namespace sfx
