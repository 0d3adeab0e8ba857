#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess::server {

// libsodium behind the few calls the server makes: random tokens, token and log digests, argon2id
// password hashes and base64url.
class Crypto {
public:
    // sodium_init; false when the library cannot start (no entropy source).
    static bool Init();
    // 32 random bytes as base64url (43 characters).
    static std::string RandomToken();
    static uint64_t RandomSeed();  // below 2^53, so that a page's JavaScript reads it exactly
    // A session token's digest, as stored (tokens are random: a fast keyed-free hash suffices).
    static std::string TokenHash(std::string_view token);
    static std::string Sha256(std::string_view data);  // 32 raw bytes
    static std::string Hex(std::string_view bytes);
    static std::optional<std::string> HashPassword(std::string_view password);  // argon2id, encoded
    static bool CheckPassword(const std::string& hash, std::string_view password);
    // A hash of a random password made once with the same settings as players' hashes: checking a
    // password against it costs what checking a real one does, and nothing ever matches it.
    static const std::string& StandInPasswordHash();
    static std::string Base64Url(std::string_view bytes);
    static std::optional<std::string> FromBase64Url(std::string_view text);
    static std::optional<std::string> FromBase64(std::string_view text);  // standard alphabet, padded
    static std::string Base64(std::string_view bytes);
};

}  // namespace tess::server
