/*
 * Turns method, path and JSON into an HTTP request, and the response into JSON or a fault. Call in
 * the header decodes what Raw hands it, and the token set last goes out with each request.
 */
#include "platform/remote/RemoteApi.h"

namespace tess {

// Strips trailing slashes so that paths can be appended directly: "host//" becomes "host".
RemoteApi::RemoteApi(HttpClient& client, std::string baseUrl, Timeouts timeouts)
    : client_(client), baseUrl_(std::move(baseUrl)), timeouts_(timeouts) {
    while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

HttpClient::RequestId RemoteApi::Raw(const std::string& method, const std::string& path,
                                     const nlohmann::json& body, bool longRequest, RawDone done) {
    HttpRequest request;
    request.method = method;
    request.url = baseUrl_ + path;
    request.headers.push_back("Accept: application/json");
    if (!body.is_null()) {
        request.headers.push_back("Content-Type: application/json");
        request.body = body.dump();
    }
    if (!token_.empty()) request.headers.push_back("Authorization: Bearer " + token_);
    request.connectTimeoutSeconds = timeouts_.connectSeconds;
    request.timeoutSeconds = longRequest ? timeouts_.submitSeconds : timeouts_.requestSeconds;
    return client_.Send(std::move(request), [done = std::move(done)](const HttpResponse& response) {
        if (!response.Answered() || response.status < 200 || response.status >= 300) {
            // The fault lives on this stack, so the callback must copy whatever it keeps.
            const ApiFault fault = ApiFault::FromResponse(response);
            return done(response.status, nullptr, &fault);
        }
        if (response.body.empty()) return done(response.status, nullptr, nullptr);
        // The false turns exceptions off: malformed JSON comes back as a discarded value and is
        // reported as a bad shape.
        auto json = nlohmann::json::parse(response.body, nullptr, false);
        if (json.is_discarded()) {
            const ApiFault bad = ApiFault::BadShape(response.status);
            return done(response.status, nullptr, &bad);
        }
        done(response.status, json, nullptr);
    });
}

}  // namespace tess
