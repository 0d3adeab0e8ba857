/*
 * Converts between floating-point buffers, interleaved 16-bit samples and RIFF/WAVE bytes, and
 * moves those bytes to and from disk. toWav quantises and encodeWav puts a 44-byte header before
 * the samples; decodeWav walks the chunks of a file and accepts only 16-bit PCM with one or two
 * channels. The put and get helpers build values from single bytes, low byte first, so the host's
 * byte order doesn't matter. Failures come back as false or an empty optional, with a message from
 * decodeWav.
 */
#include "wav.h"

#include <fstream>
#include <iterator>

namespace sfx {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFFU));
  out.push_back(static_cast<std::uint8_t>((v >> 8U) & 0xFFU));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFFU);
  put16(out, v >> 16U);
}

// The array of five admits only four-letter literals; their terminator isn't written.
void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// The get helpers and tagIs don't check bounds; the caller must first make sure the bytes exist.
std::uint32_t get16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8U);
}

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return get16(b, at) | (get16(b, at + 2) << 16U);
}

bool tagIs(const std::vector<std::uint8_t>& b, std::size_t at, const char (&tag)[5]) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (b[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
  }
  return true;
}

}  // namespace

Wav toWav(const std::vector<const Buffer*>& channels) {
  Wav wav;
  wav.channels = static_cast<int>(channels.size());
  // The first channel sets the length, so the others must be at least as long. No channels gives
  // an empty Wav with a channel count of 0.
  const std::size_t frames = channels.empty() ? 0 : channels.front()->size();
  wav.samples.reserve(frames * channels.size());
  for (std::size_t i = 0; i < frames; ++i) {
    for (const Buffer* ch : channels) {
      // Clamping first keeps the rounded value within int16_t. Full scale is symmetric, so -1.0
      // gives -32767 and -32768 is not produced; 0.5 gives 16384.
      const double v = std::clamp((*ch)[i], -1.0, 1.0) * 32767.0;
      wav.samples.push_back(static_cast<std::int16_t>(std::lround(v)));
    }
  }
  return wav;
}

std::vector<std::uint8_t> encodeWav(const Wav& wav) {
  const auto channels = static_cast<std::uint32_t>(wav.channels);
  const auto rate = static_cast<std::uint32_t>(wav.sampleRate);
  const std::uint32_t blockAlign = channels * 2U;
  const auto dataBytes = static_cast<std::uint32_t>(wav.samples.size() * 2U);
  std::vector<std::uint8_t> out;
  out.reserve(44U + dataBytes);
  putTag(out, "RIFF");
  // The RIFF size leaves out its own eight bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36.
  put32(out, 36U + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16U);
  put16(out, 1U);  // PCM
  put16(out, channels);
  put32(out, rate);
  put32(out, rate * blockAlign);
  put16(out, blockAlign);
  // The depth is fixed by the int16_t samples; wav.bitsPerSample isn't consulted.
  put16(out, 16U);
  putTag(out, "data");
  put32(out, dataBytes);
  for (std::int16_t s : wav.samples) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

std::optional<Wav> decodeWav(const std::vector<std::uint8_t>& b, std::string& error) {
  if (b.size() < 12 || !tagIs(b, 0, "RIFF") || !tagIs(b, 8, "WAVE")) {
    error = "not a RIFF/WAVE file";
    return std::nullopt;
  }
  // An exact match is required, so both a truncated file and one with extra bytes at the end are
  // rejected.
  if (get32(b, 4) != b.size() - 8) {
    error = "RIFF size " + std::to_string(get32(b, 4)) + " does not match file size " +
            std::to_string(b.size());
    return std::nullopt;
  }
  Wav wav;
  bool haveFmt = false;
  bool haveData = false;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = get32(b, at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within the file, so this subtraction can't wrap, whereas body
    // + size could where size_t has 32 bits. Passing it makes the reads inside the chunk valid.
    if (size > b.size() - body) {
      error = "chunk runs past the end of the file";
      return std::nullopt;
    }
    if (tagIs(b, at, "fmt ")) {
      if (size < 16) {
        error = "fmt chunk too short";
        return std::nullopt;
      }
      const std::uint32_t format = get16(b, body);
      wav.channels = static_cast<int>(get16(b, body + 2));
      wav.sampleRate = static_cast<int>(get32(b, body + 4));
      const std::uint32_t byteRate = get32(b, body + 8);
      const std::uint32_t blockAlign = get16(b, body + 12);
      wav.bitsPerSample = static_cast<int>(get16(b, body + 14));
      if (format != 1) {
        error = "not integer PCM (format " + std::to_string(format) + ")";
        return std::nullopt;
      }
      if (wav.channels < 1 || wav.channels > 2 || wav.bitsPerSample != 16) {
        error = "expected 16-bit mono or stereo";
        return std::nullopt;
      }
      const auto expectAlign = static_cast<std::uint32_t>(wav.channels * 2);
      // Stereo at 44100 Hz must state a block align of 4 and a byte rate of 176400.
      if (blockAlign != expectAlign || byteRate != static_cast<std::uint32_t>(wav.sampleRate) * expectAlign) {
        error = "inconsistent block align / byte rate";
        return std::nullopt;
      }
      haveFmt = true;
    } else if (tagIs(b, at, "data")) {
      // The frame check below needs the real channel count; a parsed fmt chunk also guarantees it
      // is 1 or 2, so the divisor isn't zero.
      if (!haveFmt) {
        error = "data chunk before fmt chunk";
        return std::nullopt;
      }
      if (size % static_cast<std::uint32_t>(wav.channels * 2) != 0) {
        error = "data size is not a whole number of frames";
        return std::nullopt;
      }
      wav.samples.resize(size / 2);
      for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        wav.samples[i] = static_cast<std::int16_t>(get16(b, body + 2 * i));
      }
      haveData = true;
    }
    // Chunks with other tags are stepped over. Chunks start on even offsets, so an odd size has a
    // pad byte it doesn't count: a size of 5 advances by 14, header included.
    at = body + size + (size & 1U);
  }
  if (!haveFmt || !haveData) {
    error = "missing fmt or data chunk";
    return std::nullopt;
  }
  return wav;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Replaces an existing file. If opening fails, the stream stays in a failed state, the write
  // does nothing and the result is false.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  // An empty optional means the file couldn't be opened; an empty file gives an empty vector
  // instead.
  if (!f) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace sfx
