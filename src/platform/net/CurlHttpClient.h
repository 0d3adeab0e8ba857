#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <thread>

#include "platform/net/HttpClient.h"

namespace tess {

// HttpClient on libcurl: one worker thread runs every transfer (several at once, the rest queued in the
// order sent) and hands the answers back to Poll. Only http and https are spoken and no redirect is
// followed: the API never redirects, and a token must not follow one elsewhere.
class CurlHttpClient final : public HttpClient {
public:
    struct Options {
        size_t maxBodyBytes = size_t(16) * 1024 * 1024;  // a larger answer fails the request
        int maxParallel = 4;                             // transfers running at once; the rest wait
    };

    CurlHttpClient() : CurlHttpClient(Options{}) {}
    explicit CurlHttpClient(Options options);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    RequestId Send(HttpRequest request, Callback callback) override;
    void Cancel(RequestId id) override;
    void Poll() override;
    size_t Pending() const override { return callbacks_.size(); }

    struct Shared;  // what the worker and the main thread exchange (CurlHttpClient.cpp only)

private:
    std::unique_ptr<Shared> shared_;
    std::thread worker_;
    std::map<RequestId, Callback> callbacks_;  // main thread only
    RequestId nextId_ = 1;
};

}  // namespace tess
