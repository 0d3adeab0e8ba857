#pragma once

#include <string>

#include "platform/net/HttpMessage.h"

namespace tess {

// Why a request to the tournament server did not give what was asked, sorted by what the player can do.
struct ApiFault {
    enum class Kind {
        Unreachable,       // no connection
        Timeout,           // no answer in time
        ConnectionClosed,  // the server hung up mid-answer
        Unauthorized,      // 401: the token is unknown (lost, signed out, another server's)
        Conflict,          // 409 "conflict": two requests raced; the same again may pass
        RateLimited,       // 429
        ServerError,       // 5xx
        Refused,           // any other 4xx: the server decided, and asking again changes nothing
        BadAnswer,         // an answer of the wrong shape
    };
    Kind kind = Kind::BadAnswer;
    long status = 0;
    std::string code;              // the server's error code, when it gave one
    std::string serverMessage;     // the server's own words, when it gave them
    double retryAfterSeconds = 0;  // from Retry-After (429, 503), else 0

    static ApiFault FromResponse(const HttpResponse& response);
    static ApiFault BadShape(long status);

    // Worth sending the same request again later (the answer may differ then).
    bool Retryable() const;
    // In plain words, for the screen.
    std::string PlainMessage() const;
    std::string KindName() const;
};

}  // namespace tess
