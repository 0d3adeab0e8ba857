#include "platform/remote/LogPacking.h"

#include <sodium.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace tess {

namespace {

constexpr int GzipWindow = 15 + 16;  // zlib's window bits plus 16: a gzip header and trailer

std::string Gzip(std::string_view text) {
    z_stream z{};
    // The default level: packing runs in the frame that submits, and zlib's best compression takes four
    // times as long (8.5 ms against 2.1 ms for a whole match's 259 KB log) for a fifth fewer bytes.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

std::optional<std::string> Gunzip(std::string_view gz) {
    z_stream z{};
    if (inflateInit2(&z, GzipWindow) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    std::string out;
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace

std::string LogPacking::Pack(std::string_view log) {
    const std::string gz = Gzip(log);
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string out(sodium_base64_ENCODED_LEN(gz.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(gz.data()), gz.size(),
                      variant);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::optional<std::string> LogPacking::Unpack(std::string_view packed) {
    std::vector<unsigned char> gz(packed.size() / 4 * 3 + 3);
    size_t length = 0;
    if (sodium_base642bin(gz.data(), gz.size(), packed.data(), packed.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    return Gunzip(std::string_view(reinterpret_cast<const char*>(gz.data()), length));
}

}  // namespace tess
