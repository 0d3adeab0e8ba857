#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <utility>

#include "platform/net/HttpClient.h"

namespace tess {

// HttpClient in a browser page, on the browser's own requests (emscripten's fetch): the page has one
// thread, the browser runs the transfers beside it and reports each one between animation frames; the
// answers wait here until Poll hands them to their callbacks, so they arrive between the game's
// frames like the desktop's. A timeout covers the whole exchange (the browser gives no separate
// connect time). Redirects are followed by the browser under its own rules, and a page may only read
// answers its origin rules allow: what they hide is "unreachable".
class FetchHttpClient final : public HttpClient {
public:
    FetchHttpClient() = default;
    ~FetchHttpClient() override;
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    RequestId Send(HttpRequest request, Callback callback) override;
    void Cancel(RequestId id) override;
    void Poll() override;
    size_t Pending() const override { return callbacks_.size(); }

    struct Transfer;  // one browser request (FetchHttpClient.cpp)
    void Arrived(RequestId id, HttpResponse response);

private:
    std::map<RequestId, Callback> callbacks_;
    std::map<RequestId, Transfer*> running_;
    std::deque<std::pair<RequestId, HttpResponse>> done_;
    RequestId nextId_ = 1;
};

}  // namespace tess
