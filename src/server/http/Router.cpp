/*
 * Sends each request down one of three ways: a CORS preflight answered on the spot, the API
 * handler, or a lookup in the site folder. Route() tests the path first, so the site is not
 * consulted for API paths. Api() screens the handler's answer before Route() appends the CORS
 * headers, and Site() turns a lookup into a reply whose body is either in memory or an open file.
 */
#include "server/http/Router.h"

#include <algorithm>

#include "server/http/ErrorResponse.h"
#include "server/http/ResponseCheck.h"

namespace tess::server {

namespace {
Reply ErrorReply(const protocol::ErrorCode& code, std::string_view message) {
    // The file member stays closed, so HasFile() is false and the body is what gets sent.
    return Reply{ErrorResponse(code, message)};
}
}  // namespace

Router::Router(HttpHandler api, const std::optional<std::filesystem::path>& siteDir,
               std::vector<std::string> allowedOrigins)
    : api_(std::move(api)), allowedOrigins_(std::move(allowedOrigins)) {
    // Without a folder site_ stays empty, and Route() answers 404 outside the API.
    if (siteDir) site_.emplace(*siteDir);
}

bool Router::AllowedOrigin(const HttpRequest& request) const {
    if (allowedOrigins_.empty()) return false;
    const std::string origin = request.Header("Origin");
    // The match is exact and covers the whole header: two Origin headers arrive joined by ", " and
    // so do not equal a single listed origin.
    return !origin.empty() &&
           std::find(allowedOrigins_.begin(), allowedOrigins_.end(), origin) != allowedOrigins_.end();
}

bool Router::IsApiPath(std::string_view path) {
    // The slash matters: "/v1/x" is an API path, "/v10" is not.
    return path == "/v1" || path.starts_with("/v1/");
}

Reply Router::Route(const HttpRequest& request) const {
    if (IsApiPath(request.path)) {
        const bool allowed = AllowedOrigin(request);
        // An OPTIONS request that lacks the method header, or comes from an origin not listed,
        // goes on to the handler like other requests.
        if (allowed && request.method == "OPTIONS" &&
            !request.Header("Access-Control-Request-Method").empty()) {
            Reply preflight;
            preflight.response.status = 204;
            preflight.response.contentType = "text/plain";
            preflight.response.headers = {
                {"Access-Control-Allow-Origin", request.Header("Origin")},
                {"Access-Control-Allow-Methods", "GET, POST, DELETE"},
                {"Access-Control-Allow-Headers", "Authorization, Content-Type, Idempotency-Key"},
                {"Access-Control-Max-Age", "600"},
                {"Vary", "Origin"}};
            return preflight;
        }
        Reply reply = Api(request);
        // Added after Api() has returned, so its 404 and 500 answers carry the headers too and the
        // page can read them.
        if (allowed) {
            reply.response.headers.emplace_back("Access-Control-Allow-Origin", request.Header("Origin"));
            reply.response.headers.emplace_back("Access-Control-Expose-Headers", "Retry-After");
        }
        // A cache must not hand an answer for one page's origin to another's.
        if (!allowedOrigins_.empty()) reply.response.headers.emplace_back("Vary", "Origin");
        return reply;
    }
    if (!site_) return ErrorReply(protocol::errors::NotFound, "not found");
    if (request.method != "GET" && request.method != "HEAD") {
        Reply reply = ErrorReply(protocol::errors::MethodNotAllowed, "method not allowed");
        reply.response.headers.emplace_back("Allow", "GET, HEAD");
        return reply;
    }
    return Site(request);
}

Reply Router::Api(const HttpRequest& request) const {
    Reply reply;
    try {
        // Calling an empty std::function would throw and end as a 500; with no handler set the
        // answer is a 404.
        if (!api_) return ErrorReply(protocol::errors::NotFound, "not found");
        reply.response = api_(request);
    } catch (...) {
        // Nothing of the request or the exception goes out: either may hold what the client must not see.
        return ErrorReply(protocol::errors::Internal, "internal error");
    }
    // The whole answer is replaced, so no part of a rejected one is sent.
    if (!Sendable(reply.response)) return ErrorReply(protocol::errors::Internal, "internal error");
    return reply;
}

Reply Router::Site(const HttpRequest& request) const {
    StaticSite::Lookup lookup = site_->Open(request.path, request.Header("Accept-Encoding"));
    if (lookup.outcome == StaticSite::Outcome::NotFound)
        return ErrorReply(protocol::errors::NotFound, "not found");
    if (lookup.outcome == StaticSite::Outcome::TooLarge) {
        return ErrorReply(protocol::errors::Internal, "file too large to serve");
    }
    Reply reply;
    reply.response.contentType = std::string(lookup.contentType);
    reply.response.headers.emplace_back("Cache-Control", std::string(lookup.cacheControl));
    if (!lookup.contentEncoding.empty())
        reply.response.headers.emplace_back("Content-Encoding", std::string(lookup.contentEncoding));
    if (lookup.variesByEncoding) reply.response.headers.emplace_back("Vary", "Accept-Encoding");
    if (lookup.compressed) {
        // Copied, because the reply owns its body while the compressed text is shared and const.
        reply.response.body = *lookup.compressed;
    } else {
        reply.file = std::move(lookup.file);
        reply.fileSize = lookup.size;
    }
    return reply;
}

}  // namespace tess::server
