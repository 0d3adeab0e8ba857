/*
 * Stores generated RGBA pixels as one file per name and reads them back only if they pass every
 * check. Reading and writing both get their path from the same helper, which yields nothing when
 * no folder is set or the name is unsuitable, and then both do nothing. The folder setting is
 * shared between threads behind a mutex, while file access runs without a lock and relies on
 * renaming finished files into place.
 */
#include "art/ArtCache.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "art/ArtVersion.h"
#include "platform/core/Log.h"

namespace tess {

namespace {

constexpr char Magic[8] = {'T', 'S', 'Q', 'A', 'R', 'T', '0', '1'};
// Magic at 0, width at 8, height at 12, checksum at 16, pixels from 24. Read and Write use these
// offsets as plain numbers, so a change has to be made in both.
constexpr size_t HeaderSize = 8 + 4 + 4 + 8;

std::mutex folderMutex;
std::optional<std::filesystem::path> folder;
std::atomic<bool> reportedWriteFailure{false};

// Unsigned overflow wraps, so the result is the same on every platform. Changing either constant
// turns the stored entries into misses.
uint64_t Fnv1a(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ULL;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ULL;
    return h;
}

// Lowest byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
void Put64(uint8_t* at, uint64_t v) {
    for (int i = 0; i < 8; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(at[i]) << (8 * i);
    return v;
}
uint64_t Get64(const uint8_t* at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(at[i]) << (8 * i);
    return v;
}

// Names come from the art table; anything that could leave the folder is not cached.
bool SafeName(std::string_view name) {
    // Dots and slashes are refused, so neither ".." nor a subfolder can get into the path. The
    // cast matters because isalnum is undefined for negative char values.
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

std::optional<std::filesystem::path> EntryPath(std::string_view name) {
    auto root = ArtCache::Folder();
    if (!root || !SafeName(name)) return std::nullopt;
    return ArtCache::VersionFolder(*root) / (std::string(name) + ".rgba");
}

}  // namespace

void ArtCache::SetFolder(std::optional<std::filesystem::path> to) {
    std::lock_guard lock(folderMutex);
    folder = std::move(to);
}

// Returns a copy, so callers can use the path without holding the lock.
std::optional<std::filesystem::path> ArtCache::Folder() {
    std::lock_guard lock(folderMutex);
    return folder;
}

std::filesystem::path ArtCache::VersionFolder(const std::filesystem::path& root) {
    return root / (std::string("art-") + ArtVersion);
}

std::optional<std::vector<uint8_t>> ArtCache::Read(std::string_view name, int width, int height) {
    const auto path = EntryPath(name);
    if (!path || width <= 0 || height <= 0) return std::nullopt;
    const size_t payload = size_t(width) * size_t(height) * 4;
    std::error_code ec;
    // The exact size is checked before the pixel buffer is allocated: 256 x 224 needs 229376 + 24
    // = 229400 bytes. This also turns away files with extra bytes at the end, which the reads
    // below would not notice.
    if (!std::filesystem::is_regular_file(*path, ec) || std::filesystem::file_size(*path, ec) != HeaderSize + payload ||
        ec)
        return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    uint8_t header[HeaderSize];
    std::vector<uint8_t> rgba(payload);
    if (!in.read(reinterpret_cast<char*>(header), HeaderSize) ||
        !in.read(reinterpret_cast<char*>(rgba.data()), std::streamsize(payload)))
        return std::nullopt;
    // The requested size is compared as well as the checksum, because 128 x 256 and 256 x 128 give
    // files of equal length.
    if (std::memcmp(header, Magic, 8) != 0 || Get32(header + 8) != uint32_t(width) ||
        Get32(header + 12) != uint32_t(height) || Get64(header + 16) != Fnv1a(rgba.data(), rgba.size())) {
        Log::Info("art cache: " + path->string() + " does not hold what it should; drawing it again");
        return std::nullopt;
    }
    return rgba;
}

void ArtCache::Write(std::string_view name, int width, int height, const std::vector<uint8_t>& rgba) {
    const auto path = EntryPath(name);
    if (!path || width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return;
    std::error_code ec;
    std::filesystem::create_directories(path->parent_path(), ec);
    // Unique per process and thread, so two writers never share a temporary file.
    static std::atomic<uint64_t> serial{0};
    // The temporary file sits beside its target, since a rename replaces a file in one step only
    // within a file system.
    const std::filesystem::path temporary =
        path->string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
    uint8_t header[HeaderSize];
    std::memcpy(header, Magic, 8);
    Put32(header + 8, uint32_t(width));
    Put32(header + 12, uint32_t(height));
    Put64(header + 16, Fnv1a(rgba.data(), rgba.size()));
    bool ok = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        ok = out.write(reinterpret_cast<const char*>(header), HeaderSize) &&
             out.write(reinterpret_cast<const char*>(rgba.data()), std::streamsize(rgba.size()));
        // Buffered bytes may reach the disk only on close, so a full disk can first show up here;
        // the stream is therefore checked again before the rename.
        out.close();
        ok = ok && out.good();
    }
    if (ok) {
        std::filesystem::rename(temporary, *path, ec);
        ok = !ec;
    }
    if (!ok) {
        std::filesystem::remove(temporary, ec);
        // exchange returns the old value, so only the first failure in the process is logged, even
        // with several threads writing.
        if (!reportedWriteFailure.exchange(true))
            Log::Warning("art cache: cannot write " + path->string() + "; art is drawn each run");
    }
}

}  // namespace tess
