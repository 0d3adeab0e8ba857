#pragma once

#include <memory>
#include <string>

#include "server/api/PasswordGate.h"
#include "server/api/RateLimiter.h"
#include "server/http/HttpServer.h"
#include "server/store/Database.h"
#include "server/tournament/TicketSigner.h"

namespace tess::server {

struct ApiSettings {
    std::string currency = "coins";
    size_t maxLogBytes = 16u << 20;  // an expanded input log
    double perAddressRate = 50, perAddressBurst = 200;
    double perTokenRate = 20, perTokenBurst = 60;
    double guestRate = 0.2, guestBurst = 10;  // new players per address
    size_t passwordSlots = 1;                 // password hashes at once (sign-in, a new password)
};

// The tournament API: one call per request, on the HTTP server's threads, each in its own transaction.
class Api {
public:
    Api(Database& db, TicketSigner signer, ApiSettings settings);
    HttpResponse Handle(const HttpRequest& request);

private:
    HttpResponse Route(const HttpRequest& request);
    PasswordGate::Slot Hashing();

    Database& db_;
    TicketSigner signer_;
    ApiSettings settings_;
    RateLimiter perAddress_, perToken_, guests_;
    PasswordGate passwords_;
};

}  // namespace tess::server
