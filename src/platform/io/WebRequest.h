#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// One HTTPS GET (through libcurl) that never blocks the frame loop: the transfer runs on a worker
// thread of its own, and the main thread picks the response up with Poll(), which a routine calls
// from a WaitUntil predicate once a frame. Only https:// addresses are fetched, and every redirect is
// checked the same way before it is followed; the transfer has a time limit and a body size cap.
// Dropping the last reference to a request still running cancels it: its worker stops at its next
// check (a few hundredths of a second) and is joined later, by Shutdown at the latest.
class WebRequest {
public:
    struct Options {
        double timeoutSeconds = 20.0;                // whole transfer, redirects and connections included
        size_t maxBytes = size_t(16) * 1024 * 1024;  // larger bodies fail the request
    };

    struct Response {
        bool ok = false;  // the transfer finished and the server answered 2xx
        long status = 0;  // HTTP status; 0 when there was no answer
        std::vector<uint8_t> body;
        std::string error;  // why it failed; empty when ok
    };

    static constexpr int MaxRedirects = 5;

    // True for http:// and https:// addresses (scheme case-insensitive).
    static bool IsWebAddress(std::string_view url);
    // True for what is fetched: https:// addresses, and the one plain-http origin tests allow.
    static bool IsFetchable(std::string_view url);
    // Tests that run their own plain-http server on the loopback name its origin here
    // ("http://127.0.0.1:PORT"); plain http to anywhere else, redirects included, stays refused.
    // Empty (the default) allows none.
    static void AllowPlainHttpForTests(std::string origin);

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

    // Worker threads still running (cancelled ones included).
    static int InFlight();
    // Cancels every transfer and joins every worker. The game calls it before it goes (libcurl and
    // the TLS library must not be torn down under a worker); Get works again afterwards.
    static void Shutdown();

    struct Shared;  // what the worker thread writes and the main thread reads (WebRequest.cpp only)

private:

    explicit WebRequest(std::string url);
    static void Transfer(Shared& shared, const std::string& url, const Options& options);

    std::string url_;
    std::shared_ptr<Shared> shared_;
    Response response_;
    bool delivered_ = false;
};

}  // namespace tess
