// WebRequest in a browser page: the transfer is the browser's own fetch, which runs beside the page's
// script and reports back on the main thread between frames, so no worker thread is needed. Redirects
// are followed by the browser under its own rules (no https page is sent to plain http, and the
// other origin must allow the page), which a page cannot inspect one by one.
#include "platform/io/WebRequest.h"

#include <emscripten/fetch.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/ServiceContext.h"

namespace tess {

struct WebRequest::Shared {
    bool done = false;
    bool cancelled = false;
    size_t maxBytes = 0;
    Response response;
};

namespace {

int inFlight = 0;
std::string plainHttpOrigin;
std::vector<std::weak_ptr<WebRequest::Shared>>& Running() {
    static std::vector<std::weak_ptr<WebRequest::Shared>> running;
    return running;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool WebRequest::IsWebAddress(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool WebRequest::IsFetchable(std::string_view url) {
    if (StartsWithNoCase(url, "https://") && url.size() > 8) return true;
    const std::string& origin = plainHttpOrigin;
    return !origin.empty() && url.substr(0, origin.size()) == origin &&
           (url.size() == origin.size() || url[origin.size()] == '/');
}

void WebRequest::AllowPlainHttpForTests(std::string origin) { plainHttpOrigin = std::move(origin); }

namespace {
// Plain http stays allowed only for the run that asked for it.
[[maybe_unused]] const bool resets = ServiceContext::OnReset([] { plainHttpOrigin.clear(); });
}  // namespace

// Nothing waits on a fetch: the running ones are only marked, and their answers dropped.
void WebRequest::Shutdown() {
    for (auto& weak : Running())
        if (auto shared = weak.lock()) shared->cancelled = true;
    Running().clear();
}

WebRequest::WebRequest(std::string url) : url_(std::move(url)), shared_(std::make_shared<Shared>()) {}

// A request dropped while its fetch runs lets the fetch finish and throws the answer away.
WebRequest::~WebRequest() { shared_->cancelled = true; }

int WebRequest::InFlight() { return inFlight; }

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, Options options) {
    std::shared_ptr<WebRequest> request(new WebRequest(url));
    if (!IsFetchable(url)) {
        request->response_.error = "not an https address";
        request->delivered_ = true;
        return request;
    }
    request->shared_->maxBytes = options.maxBytes;

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = options.timeoutSeconds > 0 ? static_cast<unsigned long>(options.timeoutSeconds * 1000.0) : 1;
    attr.userData = new std::shared_ptr<Shared>(request->shared_);
    auto report = [](emscripten_fetch_t* fetch) {
        auto* holder = static_cast<std::shared_ptr<Shared>*>(fetch->userData);
        Shared& s = **holder;
        Response& r = s.response;
        r.status = fetch->status;
        if (s.cancelled) {
            r.error = "cancelled";
        } else if (fetch->status == 0) {
            r.error = "no answer (network error, refused by the page's origin rules, or timed out)";
        } else if (fetch->status < 200 || fetch->status >= 300) {
            r.error = "HTTP status " + std::to_string(fetch->status);
        } else if (fetch->numBytes > s.maxBytes) {
            r.error = "larger than " + std::to_string(s.maxBytes) + " bytes";
        } else {
            const auto* data = reinterpret_cast<const uint8_t*>(fetch->data);
            r.body.assign(data, data + fetch->numBytes);
            r.ok = true;
        }
        s.done = true;
        --inFlight;
        emscripten_fetch_close(fetch);
        delete holder;
    };
    attr.onsuccess = report;
    attr.onerror = report;
    ++inFlight;
    auto& running = Running();
    std::erase_if(running, [](const std::weak_ptr<Shared>& w) { return w.expired(); });
    running.push_back(request->shared_);
    if (!emscripten_fetch(&attr, url.c_str())) {
        --inFlight;
        delete static_cast<std::shared_ptr<Shared>*>(attr.userData);
        request->response_.error = "the browser refused to start the request";
        request->delivered_ = true;
    }
    return request;
}

bool WebRequest::Poll() {
    if (delivered_) return true;
    if (!shared_->done) return false;
    response_ = std::move(shared_->response);
    delivered_ = true;
    return true;
}

}  // namespace tess
