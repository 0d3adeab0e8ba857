#include "platform/sdk/LogCompression.h"

#ifdef TESS_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tess {

#ifdef TESS_HAVE_ZLIB

namespace {
constexpr int GzipWindow = 15 + 16;  // the largest window, with a gzip header and trailer
// Done in the submission's frame: the fast end of zlib's levels, which still shrinks a log about tenfold.
constexpr int CompressionLevel = 1;
}  // namespace

bool LogCompression::Available() {
    return true;
}

std::optional<std::string> LogCompression::Compress(std::string_view text) {
    if (text.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream z{};
    if (deflateInit2(&z, CompressionLevel, Z_DEFLATED, GzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // Grown as needed from about what a log compresses to: a buffer as large as the text would double
    // what a submission holds.
    std::string out(text.size() / 8 + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.total_out == out.size()) out.resize(out.size() * 2);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        rc = deflate(&z, Z_FINISH);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<std::string> LogCompression::Decompress(std::string_view gzip) {
    if (gzip.size() < 18 || gzip.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    // The trailer's size (modulo 4 GiB) sizes the text in one piece, but a damaged record must not make
    // it ask for gigabytes: never more than deflate can make of the input at first, grown if need be.
    const auto* tail = reinterpret_cast<const unsigned char*>(gzip.data() + gzip.size() - 4);
    const uint32_t size = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (static_cast<uint32_t>(tail[3]) << 24);
    z_stream z{};
    if (inflateInit2(&z, GzipWindow) != Z_OK) return std::nullopt;
    std::string out(std::min<size_t>(size, gzip.size() * 64) + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    z.avail_in = static_cast<uInt>(gzip.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.total_out == out.size()) out.resize(out.size() * 2);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        rc = inflate(&z, Z_FINISH);
        if (rc == Z_BUF_ERROR && z.avail_out == 0) rc = Z_OK;  // only out of room: make more
    }
    // Z_STREAM_END only once the trailer's checksum and size match what came out; nothing may follow.
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

#else

bool LogCompression::Available() {
    return false;
}
std::optional<std::string> LogCompression::Compress(std::string_view) {
    return std::nullopt;
}
std::optional<std::string> LogCompression::Decompress(std::string_view) {
    return std::nullopt;
}

#endif

}  // namespace tess
