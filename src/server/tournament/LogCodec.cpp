/*
 * Packs and unpacks gzip text in memory with zlib, and checks the size limit while expanding,
 * before each piece joins the output.
 */
#include "server/tournament/LogCodec.h"

#include <zlib.h>

namespace tess::server {

LogCodec::Outcome LogCodec::Expand(std::string_view gz, size_t limit, std::string& out) {
    out.clear();
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return Outcome::NotGzip;  // gzip wrapper only
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    char buffer[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return Outcome::NotGzip;
        }
        // Full chunks are 65,536 bytes: under a limit of 100,000 the first is kept, while a second
        // would make 131,072, so the output is emptied and TooLarge returned.
        const size_t n = sizeof buffer - z.avail_out;
        if (out.size() + n > limit) {
            inflateEnd(&z);
            out.clear();
            return Outcome::TooLarge;
        }
        out.append(buffer, n);
        if (rc == Z_OK && n == 0 && z.avail_in == 0) {  // truncated stream
            inflateEnd(&z);
            return Outcome::NotGzip;
        }
    }
    // Bytes after the end of the gzip stream, a second gzip member included, make the whole input
    // NotGzip.
    const bool trailing = z.avail_in != 0;
    inflateEnd(&z);
    return trailing ? Outcome::NotGzip : Outcome::Ok;
}

std::string LogCodec::Compress(std::string_view text) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this size, so one deflate call with Z_FINISH has room
    // for everything; the string is then cut to the bytes written.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace tess::server
