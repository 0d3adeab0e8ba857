/*
 * Packs a log as gzip in Base64 text, and unpacks it where zlib and libsodium are built in.
 * PackStored writes the gzip container by hand without compressing, so it needs neither library;
 * under Emscripten Pack is just that. Elsewhere Pack compresses through Gzip, and Unpack undoes
 * the Base64 and then the gzip. Either form of Pack yields a standard gzip stream, so Unpack can
 * read both.
 */
#include "platform/remote/LogPacking.h"

#ifndef __EMSCRIPTEN__
#include <sodium.h>
#include <zlib.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tess {

namespace {

uint32_t Crc32(std::string_view data) {
    // Built on the first call and kept; C++ makes this initialisation happen once even with
    // several threads.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    // The unsigned char keeps bytes from 0x80 up from being sign-extended. An empty log skips the
    // loop and gives 0.
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Lowest byte first, as gzip and deflate store their numbers: 0x0102 in two bytes becomes 02 01.
void PutLittle(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Base64(std::string_view bytes) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                           uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += Alphabet[(v >> s) & 63];
    }
    // One or two bytes are left over. The single byte "A" (0x41) gives index 16 twice, so "QQ==".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const uint32_t v =
            (uint32_t(uint8_t(bytes[i])) << 16) | (two ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0);
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += two ? Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

std::string LogPacking::PackStored(std::string_view log) {
    // RFC 1952 header (no name, no time, unknown OS), deflate blocks of type 0, CRC-32 and length.
    std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    // The most a stored block's 16-bit length can express.
    constexpr size_t Block = 65535;
    size_t at = 0;
    // The body runs at least once, so an empty log still gets the final block the format requires.
    // A log of 70000 bytes makes a block of 65535 and a last one of 4465.
    do {
        const size_t n = std::min(Block, log.size() - at);
        const bool last = at + n == log.size();
        gz += static_cast<char>(last ? 1 : 0);
        PutLittle(gz, static_cast<uint32_t>(n), 2);
        // The format repeats the length with its bits inverted, as a check.
        PutLittle(gz, static_cast<uint32_t>(~n & 0xFFFF), 2);
        gz.append(log.substr(at, n));
        at += n;
    } while (at < log.size());
    PutLittle(gz, Crc32(log), 4);
    PutLittle(gz, static_cast<uint32_t>(log.size()), 4);
    return Base64(gz);
}

#ifdef __EMSCRIPTEN__

std::string LogPacking::Pack(std::string_view log) {
    return PackStored(log);
}

std::optional<std::string> LogPacking::Unpack(std::string_view) {
    return std::nullopt;
}

#else

namespace {

constexpr int GzipWindow = 15 + 16;  // zlib's window bits plus 16: a gzip header and trailer

std::string Gzip(std::string_view text) {
    z_stream z{};
    // The default level: packing runs in the frame that submits, and zlib's best compression takes four
    // times as long (8.5 ms against 2.1 ms for a whole match's 259 KB log) for a fifth fewer bytes.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives room for the worst case, which lets one deflate call with Z_FINISH
    // complete the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Checked after deflateEnd so that the throw does not leak zlib's state.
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
    // Each pass empties up to 64 KB into out. Input that stops short of the gzip trailer ends in a
    // code other than Z_STREAM_END and so gives nullopt, as does a wrong checksum or length, which
    // zlib checks itself.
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
    // The encoded length counts a terminating NUL, which is cut off below.
    std::string out(sodium_base64_ENCODED_LEN(gz.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(gz.data()), gz.size(),
                      variant);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::optional<std::string> LogPacking::Unpack(std::string_view packed) {
    // Four characters carry three bytes; the extra 3 covers what the division rounds away.
    std::vector<unsigned char> gz(packed.size() / 4 * 3 + 3);
    size_t length = 0;
    // With no ignore list and no end pointer, libsodium refuses text with any foreign character,
    // line breaks included.
    if (sodium_base642bin(gz.data(), gz.size(), packed.data(), packed.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    return Gunzip(std::string_view(reinterpret_cast<const char*>(gz.data()), length));
}

#endif

}  // namespace tess
