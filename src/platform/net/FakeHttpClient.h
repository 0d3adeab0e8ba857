#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"

namespace tess {

// HttpClient for tests, played frame by frame: a handler the test installs answers each request when it
// is sent, and the answer is delivered after the reply's delay in frames, one frame being one Poll. A
// request with no handler never gets an answer (a server that hangs) until the test answers it.
class FakeHttpClient final : public HttpClient {
public:
    struct Reply {
        HttpResponse response;
        int delayFrames = 0;  // 0: delivered at the next Poll
        bool hang = false;    // no answer at all
    };
    using Handler = std::function<Reply(const HttpRequest&)>;

    // Canned replies.
    static Reply Json(long status, const nlohmann::json& body, int delayFrames = 0);
    static Reply Error(long status, const std::string& code, const std::string& message = "",
                       int delayFrames = 0);
    static Reply Fault(HttpFault fault, int delayFrames = 0);
    static Reply Hang();

    void SetHandler(Handler handler) { handler_ = std::move(handler); }

    RequestId Send(HttpRequest request, Callback callback) override;
    void Cancel(RequestId id) override;
    void Poll() override;
    size_t Pending() const override { return open_.size(); }

    // Every request sent, oldest first (cancelled ones included).
    const std::vector<HttpRequest>& Sent() const { return sent_; }
    // How many requests sent so far went to a URL ending with this path (a query string is ignored).
    int Count(const std::string& method, const std::string& path) const;
    // Answers a hanging request, the oldest open one to this path, at the next Poll; false if none.
    bool Answer(const std::string& path, Reply reply);
    // Requests whose callbacks have not run yet, by the path of their URL.
    std::vector<std::string> OpenPaths() const;

    static std::string PathOf(const std::string& url);

private:
    struct Open {
        HttpRequest request;
        Callback callback;
        Reply reply;
        int dueFrame = 0;
    };
    Handler handler_;
    std::map<RequestId, Open> open_;  // by id: the order they were sent in
    std::vector<HttpRequest> sent_;
    RequestId nextId_ = 1;
    int frame_ = 0;
};

}  // namespace tess
