/*
 * Computes a SHA-256 piece by piece with libsodium, or does nothing in an Emscripten build, where
 * Hex returns an empty string. In the libsodium build the constructor starts the state, AddLine
 * and Update feed it, and Hex finishes it. The one-shot Sha256Hex takes the same path through a
 * temporary digest.
 */
#include "replay/TraceDigest.h"

#include <stdexcept>

#ifdef __EMSCRIPTEN__
// An empty definition completes the type, which unique_ptr needs in order to delete it.
struct crypto_hash_sha256_state {};

namespace tess {

// The page replays and verifies nothing: it keeps no digest and names none.
TraceDigest::TraceDigest() = default;
TraceDigest::~TraceDigest() = default;
TraceDigest::TraceDigest(TraceDigest&&) noexcept = default;
TraceDigest& TraceDigest::operator=(TraceDigest&&) noexcept = default;
void TraceDigest::AddLine(std::string_view) {}
void TraceDigest::Update(std::string_view) {}
std::string TraceDigest::Hex() { return {}; }
std::string TraceDigest::Sha256Hex(std::string_view) { return {}; }
}  // namespace tess
#else
#include <sodium.h>

namespace tess {

TraceDigest::TraceDigest() {
    // Safe to call again; it only fails when the library cannot start at all (no entropy source).
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    state_ = std::make_unique<crypto_hash_sha256_state>();
    crypto_hash_sha256_init(state_.get());
}

// Defaulted here and not in the header, where the state is still an incomplete type.
TraceDigest::~TraceDigest() = default;
TraceDigest::TraceDigest(TraceDigest&&) noexcept = default;
TraceDigest& TraceDigest::operator=(TraceDigest&&) noexcept = default;

void TraceDigest::AddLine(std::string_view line) {
    // AddLine("ab") hashes the same three bytes as Update("ab\n").
    Update(line);
    Update("\n");
}

void TraceDigest::Update(std::string_view bytes) {
    crypto_hash_sha256_update(state_.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                              bytes.size());
}

std::string TraceDigest::Hex() {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(state_.get(), digest);
    // One char more than the 64 digits, for the terminating zero that sodium_bin2hex writes; the
    // returned string leaves it out.
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex, 2 * crypto_hash_sha256_BYTES);
}

std::string TraceDigest::Sha256Hex(std::string_view bytes) {
    TraceDigest digest;
    digest.Update(bytes);
    return digest.Hex();
}

}  // namespace tess
#endif
