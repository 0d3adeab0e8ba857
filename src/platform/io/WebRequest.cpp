#include "platform/io/WebRequest.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace tess {

// The worker writes the response and then sets done (release); the main thread reads the response
// only after seeing done (acquire), so no lock is needed.
struct WebRequest::Shared {
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    Response response;
};

namespace {

std::atomic<int> inFlight{0};
std::once_flag curlInitOnce;
bool curlReady = false;

// libcurl and the TLS, Kerberos and LDAP libraries behind it are a third of what the dynamic loader
// does at start, and only a download needs them: they are loaded by the first one.
struct Curl {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    std::string error;
};

template <class F>
bool Bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

// Loaded once, under curlInitOnce.
Curl& TheCurl() {
    static Curl curl;
    return curl;
}

bool LoadCurl(Curl& c) {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        c.error = std::string("libcurl is not available: ") + (why ? why : "not found");
        return false;
    }
    if (!Bind(library, "curl_global_init", c.globalInit) || !Bind(library, "curl_easy_init", c.easyInit) ||
        !Bind(library, "curl_easy_setopt", c.easySetopt) || !Bind(library, "curl_easy_perform", c.easyPerform) ||
        !Bind(library, "curl_easy_getinfo", c.easyGetinfo) || !Bind(library, "curl_easy_cleanup", c.easyCleanup) ||
        !Bind(library, "curl_easy_strerror", c.easyStrerror)) {
        c.error = "libcurl lacks a function this game uses";
        return false;
    }
    if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        c.error = "libcurl could not be initialised";
        return false;
    }
    return true;
}

struct Sink {
    const std::atomic<bool>* cancelled;
    size_t maxBytes;
    std::vector<uint8_t>* body;
    bool tooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->cancelled->load(std::memory_order_relaxed)) return 0;
    // Servers that send no length are only stopped here.
    if (n > sink->maxBytes - sink->body->size()) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body->insert(sink->body->end(), data, data + n);
    return n;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Sink*>(user)->cancelled->load(std::memory_order_relaxed) ? 1 : 0;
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

WebRequest::WebRequest(std::string url) : url_(std::move(url)), shared_(std::make_shared<Shared>()) {}

WebRequest::~WebRequest() {
    shared_->cancelled.store(true, std::memory_order_relaxed);
}

int WebRequest::InFlight() {
    return inFlight.load();
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, Options options) {
    std::shared_ptr<WebRequest> request(new WebRequest(url));
    auto refuse = [&](std::string why) {
        request->response_.error = std::move(why);
        request->delivered_ = true;
        return request;
    };
    if (!IsWebAddress(url)) return refuse("not an http or https address");
    // curl_global_init is not safe to race with other libcurl calls; every transfer passes here first.
    std::call_once(curlInitOnce, [] { curlReady = LoadCurl(TheCurl()); });
    if (!curlReady) return refuse(TheCurl().error);

    ++inFlight;
    try {
        std::thread([shared = request->shared_, url = std::move(url), options] {
            Transfer(*shared, url, options);
            shared->done.store(true, std::memory_order_release);
            --inFlight;
        }).detach();
    } catch (const std::system_error& e) {
        --inFlight;
        return refuse(std::string("cannot start a worker thread: ") + e.what());
    }
    return request;
}

void WebRequest::Transfer(Shared& shared, const std::string& url, const Options& options) {
    Response& r = shared.response;
    const Curl& lib = TheCurl();
    CURL* curl = lib.easyInit();
    if (!curl) {
        r.error = "cannot start a transfer";
        return;
    }
    Sink sink{&shared.cancelled, options.maxBytes, &r.body};
    char errorText[CURL_ERROR_SIZE] = {};
    const long timeoutMs = std::max(1L, static_cast<long>(options.timeoutSeconds * 1000.0));

    lib.easySetopt(curl, CURLOPT_URL, url.c_str());
    lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easySetopt(curl, CURLOPT_MAXREDIRS, 5L);
    lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);  // required off the main thread
    lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 10000L));
    lib.easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    lib.easySetopt(curl, CURLOPT_WRITEDATA, &sink);
    lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
    lib.easySetopt(curl, CURLOPT_XFERINFODATA, &sink);
    lib.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    lib.easySetopt(curl, CURLOPT_USERAGENT, "Tessaroo");

    const CURLcode code = lib.easyPerform(curl);
    long status = 0;
    lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib.easyCleanup(curl);

    r.status = status;
    if (code != CURLE_OK) {
        if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            r.error = "larger than " + std::to_string(options.maxBytes) + " bytes";
        else if (shared.cancelled.load())
            r.error = "cancelled";
        else
            r.error = errorText[0] ? errorText : lib.easyStrerror(code);
    } else if (status < 200 || status >= 300) {
        r.error = "HTTP status " + std::to_string(status);
    } else {
        r.ok = true;
    }
    if (!r.ok) r.body.clear();
}

bool WebRequest::Poll() {
    if (delivered_) return true;
    if (!shared_->done.load(std::memory_order_acquire)) return false;
    response_ = std::move(shared_->response);
    delivered_ = true;
    return true;
}

}  // namespace tess
