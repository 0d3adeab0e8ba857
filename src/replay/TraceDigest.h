#pragma once

#include <memory>
#include <string>
#include <string_view>

// libsodium's hash state; only the source file sees the library.
struct crypto_hash_sha256_state;

namespace tess {

// The SHA-256 of a trace file's bytes, fed one line at a time (each line as written, with its line
// end), so a replay's fingerprint needs no copy of the file. Hex reads it once.
class TraceDigest {
public:
    TraceDigest();
    ~TraceDigest();
    TraceDigest(TraceDigest&&) noexcept;
    TraceDigest& operator=(TraceDigest&&) noexcept;
    // One trace line without its line end.
    void AddLine(std::string_view line);
    // Raw bytes, as they are.
    void Update(std::string_view bytes);
    // The digest as 64 lower-case hex digits; ends the hash.
    std::string Hex();

    static std::string Sha256Hex(std::string_view bytes);

private:
    std::unique_ptr<crypto_hash_sha256_state> state_;
};

}  // namespace tess
