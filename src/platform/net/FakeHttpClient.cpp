/*
 * Plays a server without network or threads, using a frame counter that only Poll advances. Send
 * records the request, asks the handler for a reply at once and files both in open_ with a due
 * frame; Poll later delivers what is due. Hanging entries stay open until Answer gives them a
 * reply or Cancel removes them.
 */
#include "platform/net/FakeHttpClient.h"

#include <utility>

namespace tess {

FakeHttpClient::Reply FakeHttpClient::Json(long status, const nlohmann::json& body, int delayFrames) {
    Reply r;
    r.response.status = status;
    r.response.headers["content-type"] = "application/json";
    r.response.body = body.dump();
    r.delayFrames = delayFrames;
    return r;
}

FakeHttpClient::Reply FakeHttpClient::Error(long status, const std::string& code, const std::string& message,
                                            int delayFrames) {
    return Json(status, {{"error", {{"code", code}, {"message", message}}}}, delayFrames);
}

FakeHttpClient::Reply FakeHttpClient::Fault(HttpFault fault, int delayFrames) {
    Reply r;
    r.response.fault = fault;
    r.response.error = FaultName(fault);
    r.delayFrames = delayFrames;
    return r;
}

FakeHttpClient::Reply FakeHttpClient::Hang() {
    Reply r;
    r.hang = true;
    return r;
}

std::string FakeHttpClient::PathOf(const std::string& url) {
    const auto scheme = url.find("://");
    const auto start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (start == std::string::npos) return "/";
    const auto query = url.find('?', start);
    return url.substr(start, query == std::string::npos ? std::string::npos : query - start);
}

HttpClient::RequestId FakeHttpClient::Send(HttpRequest request, Callback callback) {
    const RequestId id = nextId_++;
    sent_.push_back(request);
    Reply reply = handler_ ? handler_(request) : Hang();
    // Sent at frame 10 with no delay, a request is due at 11, the next Poll.
    const int due = frame_ + 1 + reply.delayFrames;
    open_.emplace(id, Open{std::move(request), std::move(callback), std::move(reply), due});
    return id;
}

void FakeHttpClient::Cancel(RequestId id) {
    open_.erase(id);
}

void FakeHttpClient::Poll() {
    ++frame_;
    // Ids are collected first because callbacks may Send or Cancel and so change open_.
    std::vector<RequestId> due;
    for (const auto& [id, o] : open_)
        if (!o.reply.hang && o.dueFrame <= frame_) due.push_back(id);
    for (const RequestId id : due) {
        const auto it = open_.find(id);
        if (it == open_.end()) continue;  // cancelled by an earlier callback
        Open o = std::move(it->second);
        open_.erase(it);
        o.callback(o.reply.response);
    }
}

int FakeHttpClient::Count(const std::string& method, const std::string& path) const {
    int n = 0;
    for (const auto& r : sent_)
        if (r.method == method && PathOf(r.url) == path) ++n;
    return n;
}

bool FakeHttpClient::Answer(const std::string& path, Reply reply) {
    for (auto& [id, o] : open_) {
        if (!o.reply.hang || PathOf(o.request.url) != path) continue;
        o.reply = std::move(reply);
        o.reply.hang = false;
        // The reply's delayFrames is not used here; the answer is due at the next Poll whatever it
        // says.
        o.dueFrame = frame_ + 1;
        return true;
    }
    return false;
}

std::vector<std::string> FakeHttpClient::OpenPaths() const {
    std::vector<std::string> paths;
    for (const auto& [id, o] : open_) paths.push_back(PathOf(o.request.url));
    return paths;
}

}  // namespace tess
