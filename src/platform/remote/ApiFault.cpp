/*
 * Turns a transport fault or an unwanted HTTP answer into one kind, from which the retry decision,
 * the screen text and a short name all follow. FromResponse looks at the transport fault first and
 * reads status, body and headers only when there was none. The server's error code matters twice:
 * it separates a conflict from other 409 answers, and it picks the wording of a refusal in
 * PlainMessage.
 */
#include "platform/remote/ApiFault.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "protocol/Decode.h"
#include "protocol/ErrorAnswer.h"

namespace tess {

namespace {

// Retry-After in seconds; the HTTP-date form is not used by this server and reads as nothing.
double RetryAfter(const HttpResponse& response) {
    // Looked up in lower case, as WriteHeader in CurlHttpClient.cpp stores the names.
    const auto it = response.headers.find("retry-after");
    if (it == response.headers.end()) return 0;
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    // Text that does not start with a number, negative values and infinities all read as 0. "120"
    // gives 120, and "7200" is cut to 3600.
    if (end == it->second.c_str() || !std::isfinite(v) || v < 0) return 0;
    return std::min(v, 3600.0);
}

}  // namespace

// For an answer that came but did not have the expected shape. The kind makes it retryable, and
// code and serverMessage stay empty.
ApiFault ApiFault::BadShape(long status) {
    ApiFault f;
    f.kind = Kind::BadAnswer;
    f.status = status;
    return f;
}

ApiFault ApiFault::FromResponse(const HttpResponse& response) {
    ApiFault f;
    switch (response.fault) {
        case HttpFault::Unreachable:
            f.kind = Kind::Unreachable;
            return f;
        case HttpFault::Timeout:
            f.kind = Kind::Timeout;
            return f;
        case HttpFault::ConnectionClosed:
            f.kind = Kind::ConnectionClosed;
            return f;
        // Covers what has no kind of its own, such as a TLS failure or a body over the size cap;
        // it is therefore retryable too.
        case HttpFault::Other:
            f.kind = Kind::Unreachable;
            return f;
        case HttpFault::None:
            break;
    }
    f.status = response.status;
    // The false turns exceptions off: a body that is not JSON gives a discarded value, so an HTML
    // error page from a proxy cannot throw here.
    const auto body = nlohmann::json::parse(response.body, nullptr, false);
    if (const auto e = protocol::Decode<protocol::ErrorAnswer>(body)) {
        f.code = e->code;
        f.serverMessage = e->message;
    }
    f.retryAfterSeconds = RetryAfter(response);
    // The order matters: 401, 429 and the 409 with code "conflict" must be tested before the
    // general 4xx branch, which would otherwise take them as Refused. A 409 with any other code
    // does end as Refused. A 2xx passed in falls through to BadAnswer.
    if (f.status == 401)
        f.kind = Kind::Unauthorized;
    else if (f.status == 429)
        f.kind = Kind::RateLimited;
    else if (f.status >= 500)
        f.kind = Kind::ServerError;
    else if (f.status == 409 && f.code == "conflict")
        f.kind = Kind::Conflict;
    else if (f.status >= 400)
        f.kind = Kind::Refused;
    else
        f.kind = Kind::BadAnswer;  // a 1xx or 3xx where an answer was due
    return f;
}

bool ApiFault::Retryable() const {
    switch (kind) {
        case Kind::Unreachable:
        case Kind::Timeout:
        case Kind::ConnectionClosed:
        case Kind::Conflict:
        case Kind::RateLimited:
        case Kind::ServerError:
            return true;
        // A garbled answer may come from a proxy in the way; asking again costs nothing.
        case Kind::BadAnswer:
            return true;
        case Kind::Unauthorized:
        case Kind::Refused:
            return false;
    }
    // Reached only by a value outside the enum, which is not retried.
    return false;
}

std::string ApiFault::PlainMessage() const {
    switch (kind) {
        case Kind::Unreachable:
            return "The server cannot be reached. Check your connection and try again.";
        case Kind::Timeout:
            return "The server is taking too long to answer. Try again in a moment.";
        case Kind::ConnectionClosed:
            return "The server closed the connection before it answered. Try again.";
        case Kind::Unauthorized:
            return "Your session has ended. Sign in again, or play on as a new guest.";
        case Kind::Conflict:
            return "The server was busy with the same request. Try again.";
        case Kind::RateLimited: {
            // Never less than one second, so a missing Retry-After (0) reads "1 second." and 2.4
            // reads "2 seconds."
            const long s = std::lround(std::max(1.0, retryAfterSeconds));
            return "Too many requests for now. Try again in " + std::to_string(s) +
                   (s == 1 ? " second." : " seconds.");
        }
        case Kind::ServerError:
            return "The server has a problem right now (error " + std::to_string(status) +
                   "). Try again in a moment.";
        case Kind::BadAnswer:
            return "The server's answer could not be read. Try again.";
        case Kind::Refused:
            break;
    }
    // Only Refused gets here. Known codes have their own wording, then the server's message is
    // used, and the bare status is the last resort.
    if (code == "name_taken") return "That name is taken. Try another one.";
    if (code == "insufficient_funds") return "Not enough coins in your wallet for this entry fee.";
    if (code == "tournament_not_open") return "This tournament is not open any more.";
    if (code == "attempts_used") return "You have used all your attempts in this tournament.";
    if (code == "deadline_passed") return "The match was sent after its deadline, so it is forfeit.";
    if (code == "forbidden") return "This match belongs to another player.";
    if (!serverMessage.empty()) return serverMessage;
    return "The server refused the request (error " + std::to_string(status) + ").";
}

std::string ApiFault::KindName() const {
    switch (kind) {
        case Kind::Unreachable:
            return "unreachable";
        case Kind::Timeout:
            return "timeout";
        case Kind::ConnectionClosed:
            return "connection_closed";
        case Kind::Unauthorized:
            return "unauthorized";
        case Kind::Conflict:
            return "conflict";
        case Kind::RateLimited:
            return "rate_limited";
        case Kind::ServerError:
            return "server_error";
        case Kind::Refused:
            return "refused";
        case Kind::BadAnswer:
            return "bad_answer";
    }
    return "bad_answer";
}

}  // namespace tess
