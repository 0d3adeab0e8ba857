#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// One HTTP(S) GET (through libcurl) that never blocks the frame loop: the transfer runs on a worker
// thread of its own, and the main thread picks the response up with Poll(), which a routine calls
// from a WaitUntil predicate once a frame. Only http:// and https:// addresses are fetched (redirects
// too); the transfer has a time limit and a body size cap. Dropping the last reference to a request
// still running cancels it without waiting for the worker, which finishes on its own.
class WebRequest {
public:
    struct Options {
        double timeoutSeconds = 20.0;                // whole transfer, connection included
        size_t maxBytes = size_t(16) * 1024 * 1024;  // larger bodies fail the request
    };

    struct Response {
        bool ok = false;  // the transfer finished and the server answered 2xx
        long status = 0;  // HTTP status; 0 when there was no answer
        std::vector<uint8_t> body;
        std::string error;  // why it failed; empty when ok
    };

    // True for http:// and https:// addresses (scheme case-insensitive).
    static bool IsWebAddress(std::string_view url);

    // Starts the transfer. Any other address gives a request that is already done and failed.
    static std::shared_ptr<WebRequest> Get(std::string url, Options options);
    static std::shared_ptr<WebRequest> Get(std::string url) { return Get(std::move(url), Options{}); }

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Main thread: true once the worker has finished; response() may be read from then on.
    bool Poll();
    bool Done() const { return delivered_; }
    const Response& response() const { return response_; }
    const std::string& url() const { return url_; }

    // Worker threads still running (cancelled ones included); tests wait for 0 before tearing down.
    static int InFlight();

private:
    struct Shared;  // what the worker thread writes and the main thread reads

    explicit WebRequest(std::string url);
    static void Transfer(Shared& shared, const std::string& url, const Options& options);

    std::string url_;
    std::shared_ptr<Shared> shared_;
    Response response_;
    bool delivered_ = false;
};

}  // namespace tess
