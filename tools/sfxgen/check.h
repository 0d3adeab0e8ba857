// Read-back validation of the generated clips.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "clips.h"
#include "wav.h"

namespace sfx {

struct ClipStats {
  double seconds = 0.0;
  double peakDb = -200.0;
  double rmsDb = -200.0;
  double lufs = -200.0;      // loudest 400 ms for effects, the whole loop for music
  double maxAbsMean = 0.0;   // worst channel, fraction of full scale
  double maxEdge = 0.0;      // largest |first| or |last| sample, fraction of full scale
  double maxSeamJump = 0.0;  // loops only: worst |last - first|, fraction of full scale
};

// Every problem string starts with a category word ("format", "length",
// "clipping", "level" (loudness), "silence", "dc", "edge", "seam") and a colon.
std::vector<std::string> checkClip(const ClipSpec& spec, const Wav& wav, ClipStats* stats = nullptr,
                                   Package package = Package::Desktop);

// Checks every clip in `dir`; prints a table and returns the number of failing clips.
int checkDirectory(const std::filesystem::path& dir, Package package = Package::Desktop);

// Feeds the checker deliberately broken clips and confirms each one is rejected.
// Returns the number of cases where the checker got it wrong.
int selfTest();

}  // namespace sfx
