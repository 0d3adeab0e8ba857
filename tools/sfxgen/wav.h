// 16-bit PCM WAV encoding and decoding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dsp.h"

namespace sfx {

struct Wav {
  int channels = 1;
  int sampleRate = kSampleRate;
  int bitsPerSample = 16;
  std::vector<std::int16_t> samples;  // interleaved

  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
};

// Quantises floating-point channels (equal length, nominally -1..1) to 16 bit.
Wav toWav(const std::vector<const Buffer*>& channels);

std::vector<std::uint8_t> encodeWav(const Wav& wav);

// Strict parser: returns the decoded file, or nothing with `error` explaining why.
std::optional<Wav> decodeWav(const std::vector<std::uint8_t>& bytes, std::string& error);

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path);

}  // namespace sfx
