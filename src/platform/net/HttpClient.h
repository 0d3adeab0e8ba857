#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/net/HttpMessage.h"

namespace tess {

// Requests to a server that never hold up a frame: Send only queues the request, and its answer is
// handed to the callback inside Poll, which the game calls between frames on the main thread. Nothing
// ever calls back from another thread or from inside Send.
class HttpClient {
public:
    using RequestId = uint64_t;
    using Callback = std::function<void(const HttpResponse&)>;

    virtual ~HttpClient() = default;  // requests still open are cancelled; their callbacks never run

    virtual RequestId Send(HttpRequest request, Callback callback) = 0;
    // The request stops, and its callback will not run (even if the answer has already arrived).
    virtual void Cancel(RequestId id) = 0;
    // Runs the callbacks of every answer that has arrived, in the order they arrived.
    virtual void Poll() = 0;
    // Requests sent whose callbacks have not run yet (cancelled ones excluded).
    virtual size_t Pending() const = 0;
};

}  // namespace tess
