/*
 * Wraps libsodium so that callers pass strings and string views, with binary data held in
 * std::string as raw bytes. Init has to succeed before the other calls are used. Random tokens
 * leave as base64url text and are hashed with SHA-256, while passwords go through argon2id, whose
 * encoded result carries its own salt and cost. Both base64 alphabets share one encoder and one
 * decoder.
 */
#include "server/tournament/Crypto.h"

#include <sodium.h>

namespace tess::server {

// sodium_init gives 0 the first time, 1 when already initialised and -1 on failure, so repeated
// calls succeed too.
bool Crypto::Init() { return sodium_init() >= 0; }

std::string Crypto::RandomToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Base64Url(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

uint64_t Crypto::RandomSeed() {
    uint64_t v = 0;
    randombytes_buf(&v, sizeof v);
    // Keeps the low 53 bits, giving 0 to 9007199254740991; masking leaves each of these values
    // equally likely.
    return v & ((uint64_t(1) << 53) - 1);
}

std::string Crypto::TokenHash(std::string_view token) { return Sha256(token); }

std::string Crypto::Sha256(std::string_view data) {
    std::string out(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(data.data()),
                       data.size());
    return out;
}

std::string Crypto::Hex(std::string_view bytes) {
    // sodium_bin2hex also writes a terminating zero, hence the extra byte that pop_back removes:
    // 32 bytes need 65, and 64 digits remain.
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    out.pop_back();
    return out;
}

namespace {

// OWASP's recommended minimum for argon2id: 19 MiB of memory, two passes, one lane. libsodium's
// "interactive" preset (64 MiB) took about 50 ms of a core per sign-in, the whole of a sign-in's time
// budget on its own; this takes about 11 ms. Hashes stored at another cost carry their own parameters
// and check as they are.
constexpr unsigned long long kPasswordPasses = 2;
constexpr size_t kPasswordMemoryBytes = size_t(19) << 20;

}  // namespace

std::optional<std::string> Crypto::HashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    // A non-zero result usually means that the memory for the hash could not be had, so callers
    // have to handle nullopt.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), kPasswordPasses, kPasswordMemoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

bool Crypto::CheckPassword(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& Crypto::StandInPasswordHash() {
    // Initialised once, on the first call, even when several threads call together; that first
    // call pays for a full argon2id hash.
    static const std::string hash = [] {
        auto made = HashPassword(RandomToken());
        return made ? *made : std::string();
    }();
    return hash;
}

namespace {

std::string Encode(std::string_view bytes, int variant) {
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), variant);
    // The computed length counts the terminating zero, so the string is cut back to the text.
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> Decode(std::string_view text, int variant) {
    // Room for the largest result: 43 characters give 43 / 4 * 3 + 3 = 33 bytes, and a token needs
    // 32.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t len = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium_base642bin can stop at a foreign character and still return 0,
    // so the text counts as decoded only if end lies just past its last byte. No characters are
    // set to be ignored, so line breaks are refused too.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &len, &end, variant) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

}  // namespace

std::string Crypto::Base64Url(std::string_view bytes) { return Encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING); }
std::optional<std::string> Crypto::FromBase64Url(std::string_view text) {
    return Decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}
std::string Crypto::Base64(std::string_view bytes) { return Encode(bytes, sodium_base64_VARIANT_ORIGINAL); }
std::optional<std::string> Crypto::FromBase64(std::string_view text) { return Decode(text, sodium_base64_VARIANT_ORIGINAL); }

}  // namespace tess::server
