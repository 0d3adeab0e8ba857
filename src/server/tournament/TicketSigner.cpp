/*
 * Turns an operator's secret into an Ed25519 key pair and uses it to issue and check match
 * tickets. FromSecret is the way to get a usable signer; Sign and Open then share its two keys and
 * change nothing. Open undoes Sign step by step and yields null at the first step that fails.
 */
#include "server/tournament/TicketSigner.h"

#include <sodium.h>

#include "server/tournament/Crypto.h"

namespace tess::server {

std::optional<TicketSigner> TicketSigner::FromSecret(const std::string& secretText) {
    // Trailing newlines and spaces would upset the length test below, so a secret read from a file
    // may end in one.
    std::string text = secretText;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::optional<std::string> seed;
    // 32 bytes take 64 characters in hex but 43 or 44 in base64, so the length tells them apart.
    // Failed hex falls through to base64, where 64 characters decode to more than 32 bytes and are
    // refused below.
    if (text.size() == 64) {
        std::string bin(32, '\0');
        size_t len = 0;
        if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bin.data()), bin.size(), text.data(), text.size(), nullptr,
                           &len, nullptr) == 0 &&
            len == 32)
            seed = bin;
    }
    if (!seed) seed = Crypto::FromBase64(text);
    if (!seed) seed = Crypto::FromBase64Url(text);
    if (!seed || seed->size() != crypto_sign_SEEDBYTES) return std::nullopt;
    TicketSigner s;
    s.publicKey_.resize(crypto_sign_PUBLICKEYBYTES);
    s.secretKey_.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(s.publicKey_.data()),
                             reinterpret_cast<unsigned char*>(s.secretKey_.data()),
                             reinterpret_cast<const unsigned char*>(seed->data()));
    sodium_memzero(seed->data(), seed->size());
    return s;
}

std::string TicketSigner::Sign(const nlohmann::json& payload) const {
    const std::string body = payload.dump();
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                         reinterpret_cast<const unsigned char*>(secretKey_.data()));
    return Crypto::Base64Url(body) + "." + Crypto::Base64Url(std::string_view(reinterpret_cast<char*>(sig), sizeof sig));
}

std::optional<nlohmann::json> TicketSigner::Open(const std::string& ticket) const {
    // Bounds the decoding work. Sign has no such limit, so a payload must stay near 3000 bytes to
    // be opened again.
    if (ticket.size() > 4096) return std::nullopt;
    const auto dot = ticket.find('.');
    if (dot == std::string::npos) return std::nullopt;
    auto body = Crypto::FromBase64Url(std::string_view(ticket).substr(0, dot));
    auto sig = Crypto::FromBase64Url(std::string_view(ticket).substr(dot + 1));
    if (!body || !sig || sig->size() != crypto_sign_BYTES) return std::nullopt;
    // The signature covers the decoded bytes, and nothing is parsed until it matches.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                    reinterpret_cast<const unsigned char*>(body->data()), body->size(),
                                    reinterpret_cast<const unsigned char*>(publicKey_.data())) != 0)
        return std::nullopt;
    // With exceptions off, bad JSON gives a discarded value, which is not an object either, so one
    // check handles both.
    auto j = nlohmann::json::parse(*body, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    return j;
}

}  // namespace tess::server
