#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tess::server {

// Match tickets are signed (Ed25519) so that a client can show the ticket it was given and the server
// can tell it made it. The key comes from the operator's secret (32 bytes, base64 or hex, from a file
// or the environment); it is never logged.
class TicketSigner {
public:
    // Null when the secret is not 32 bytes in base64 (standard or url-safe) or hex.
    static std::optional<TicketSigner> FromSecret(const std::string& secret);
    // base64url(payload JSON) "." base64url(signature)
    std::string Sign(const nlohmann::json& payload) const;
    // The payload of a ticket this key signed; null for anything else.
    std::optional<nlohmann::json> Open(const std::string& ticket) const;

private:
    std::string publicKey_, secretKey_;
};

}  // namespace tess::server
