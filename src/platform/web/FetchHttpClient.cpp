/*
 * Turns each Send into one browser fetch and keeps its answer until Poll delivers it. An id sits
 * in running_ while the browser works and in done_ once answered, while its entry in callbacks_
 * lasts until delivery or Cancel and decides whether the answer is still wanted. The Transfer is
 * the link between the browser's callback and the client, and whoever closes the fetch also
 * deletes it. Callbacks may call back into Send and Cancel, so entries are taken out of the
 * containers before a callback runs.
 */
#include "platform/web/FetchHttpClient.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace tess {

// Everything the browser's request points into lives here until it has ended. A transfer whose
// client went first finishes on its own and frees itself.
struct FetchHttpClient::Transfer {
    // Null once the client is destroyed; Ended then skips the handover and only frees the
    // transfer.
    FetchHttpClient* owner = nullptr;
    RequestId id = 0;
    HttpRequest request;
    std::vector<std::string> headerText;  // name, value, name, value...
    std::vector<const char*> headers;     // into headerText, null-terminated
    emscripten_fetch_t* fetch = nullptr;
    double startedMs = 0;
    // Set before emscripten_fetch_close, which can itself report through onerror; Ended sees this
    // flag or the cleared userData and returns, so nothing is freed twice.
    bool closing = false;
};

namespace {

std::map<std::string, std::string> Headers(emscripten_fetch_t* fetch) {
    std::map<std::string, std::string> out;
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return out;
    // One byte more than the text, since the copy ends in a terminator; the resize after it cuts
    // that off.
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    text.resize(length);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const size_t first = line.find_first_not_of(" \t", colon + 1);
        // Names are stored in lower case, so lookups must use it too: "Content-Type: text/html" is
        // found under "content-type". When a name comes twice, the later line replaces the earlier
        // one.
        out[name] = first == std::string::npos ? std::string() : line.substr(first);
    }
    return out;
}

// Stops the browser's request itself; false when it cannot be reached (it then runs to its end).
bool Abort(emscripten_fetch_t* fetch) {
    // Page script, kept as written.
    // clang-format off
    return EM_ASM_INT({
        if (typeof Fetch === 'undefined' || !Fetch.xhrs) return 0;
        var xhr = Fetch.xhrs[$0 - 1];
        if (!xhr) return 0;
        xhr.abort();
        return 1;
    }, fetch->id) != 0;
    // clang-format on
}

void Ended(emscripten_fetch_t* fetch) {
    auto* t = static_cast<FetchHttpClient::Transfer*>(fetch->userData);
    if (!t || t->closing) return;  // closing already (a cancel, or the close below)
    HttpResponse r;
    // A 404 or 500 is still an answer and keeps its status, headers and body. Only a status
    // outside this range, such as the browser's 0 for a failed transfer, becomes a fault.
    if (fetch->status >= 100 && fetch->status < 600) {
        r.status = fetch->status;
        r.headers = Headers(fetch);
        if (fetch->data && fetch->numBytes > 0)
            r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    } else {
        const double elapsedMs = emscripten_get_now() - t->startedMs;
        // The browser gives no reason for the failure, so the elapsed time decides. The 5% margin
        // allows for clocks that disagree slightly: with a limit of 10 s, a failure after 9.5 s or
        // more counts as a timeout.
        const bool late =
            t->request.timeoutSeconds > 0 && elapsedMs >= t->request.timeoutSeconds * 1000 * 0.95;
        r.fault = late ? HttpFault::Timeout : HttpFault::Unreachable;
        r.error = late ? "no answer within " + std::to_string(t->request.timeoutSeconds) + " s"
                       : "no answer (no network, the server is down, or the page's origin rules hide it)";
    }
    t->closing = true;
    fetch->userData = nullptr;
    emscripten_fetch_close(fetch);
    if (t->owner) t->owner->Arrived(t->id, std::move(r));
    delete t;
}

}  // namespace

void FetchHttpClient::Arrived(RequestId id, HttpResponse response) {
    running_.erase(id);
    // A request cancelled while its transfer could not be stopped has no callback left, so its
    // answer ends here.
    if (callbacks_.count(id)) done_.emplace_back(id, std::move(response));
}

FetchHttpClient::~FetchHttpClient() {
    // Transfers that cannot be aborted stay allocated with a null owner, and Ended deletes them
    // later.
    for (auto& [id, t] : running_) {
        t->owner = nullptr;
        if (Abort(t->fetch)) {
            t->closing = true;
            t->fetch->userData = nullptr;
            emscripten_fetch_close(t->fetch);
            delete t;
        }
    }
}

HttpClient::RequestId FetchHttpClient::Send(HttpRequest request, Callback callback) {
    const RequestId id = nextId_++;
    callbacks_.emplace(id, std::move(callback));
    auto* t = new Transfer;
    t->owner = this;
    t->id = id;
    t->request = std::move(request);
    for (const std::string& h : t->request.headers) {
        const size_t colon = h.find(':');
        if (colon == std::string::npos) continue;
        const size_t value = h.find_first_not_of(' ', colon + 1);
        t->headerText.push_back(h.substr(0, colon));
        t->headerText.push_back(value == std::string::npos ? std::string() : h.substr(value));
    }
    // Pointers are taken only after headerText is complete: growing that vector would move its
    // strings and leave earlier pointers dangling.
    for (const std::string& s : t->headerText) t->headers.push_back(s.c_str());
    t->headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // attr was zeroed by the init call, so copying at most one byte less than the array keeps it
    // terminated.
    std::strncpy(attr.requestMethod, t->request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // At least 1 ms, because the browser takes a timeout of 0 as no limit, and a negative value
    // must not reach the unsigned cast.
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0, t->request.timeoutSeconds * 1000.0));
    attr.requestHeaders = t->headers.data();
    if (!t->request.body.empty()) {
        attr.requestData = t->request.body.data();
        attr.requestDataSize = t->request.body.size();
    }
    attr.userData = t;
    attr.onsuccess = Ended;
    attr.onerror = Ended;
    t->startedMs = emscripten_get_now();
    // Registered before the fetch starts, because Ended may run inside that call and erases the id
    // from this map.
    running_[id] = t;
    // A request the browser refuses at once still answers through Poll, never inside Send.
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, t->request.url.c_str());
    // This test has to come before t is used again: if Ended has already run, it has deleted t.
    if (!running_.count(id)) return id;  // it ended inside the call; the answer waits for Poll
    t->fetch = fetch;
    if (!fetch) {
        running_.erase(id);
        delete t;
        HttpResponse r;
        r.fault = HttpFault::Other;
        r.error = "the browser refused to start the request";
        done_.emplace_back(id, std::move(r));
    }
    return id;
}

void FetchHttpClient::Cancel(RequestId id) {
    // A second Cancel, or one after delivery, finds no callback and does nothing.
    if (callbacks_.erase(id) == 0) return;
    std::erase_if(done_, [id](const auto& d) { return d.first == id; });
    const auto it = running_.find(id);
    if (it == running_.end()) return;
    Transfer* t = it->second;
    if (!Abort(t->fetch)) return;  // it ends by itself; its answer is dropped then
    running_.erase(it);
    t->closing = true;
    t->fetch->userData = nullptr;
    emscripten_fetch_close(t->fetch);
    delete t;
}

void FetchHttpClient::Poll() {
    std::deque<std::pair<RequestId, HttpResponse>> arrived;
    // Working on a swapped-out queue means an answer that arrives during a callback waits for the
    // next Poll, and the loop's iterators stay valid.
    arrived.swap(done_);
    for (auto& [id, response] : arrived) {
        const auto it = callbacks_.find(id);
        if (it == callbacks_.end()) continue;  // cancelled after it arrived
        // Moved out and erased first, so Pending no longer counts this request and the callback
        // can cancel its own id without destroying itself while running.
        Callback callback = std::move(it->second);
        callbacks_.erase(it);
        callback(response);  // may Send or Cancel
    }
}

}  // namespace tess
