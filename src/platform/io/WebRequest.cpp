/*
 * Downloads a web address into memory on a worker thread while the caller polls for the result.
 * Get checks the address, loads libcurl on first use and starts a thread that runs Transfer, which
 * follows redirects itself and fills a Response in a block owned jointly by request and worker.
 * Poll moves that Response into the request once done is set. Cancelling is only a flag: the
 * destructor and Shutdown set it, and the worker sees it between short waits and in libcurl's
 * callbacks. Threads are joined through the worker list, by a later Get or by Shutdown.
 */
#include "platform/io/WebRequest.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/core/ServiceContext.h"

namespace tess {

// The worker writes the response and then sets done (release); the main thread reads the response
// only after seeing done (acquire), so no lock is needed.
struct WebRequest::Shared {
    std::atomic<bool> done{false};
    // Asks the worker to stop when it next looks. No data is published through it, so relaxed
    // order is enough.
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};  // the worker's last act: it may be joined without waiting
    Response response;
};

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> inFlight{0};
std::once_flag curlInitOnce;
// Needs no atomic: it is written inside call_once and read only after call_once has returned. A
// failed load is not retried, so later requests are refused with the same stored error.
bool curlReady = false;

// libcurl and the TLS, Kerberos and LDAP libraries behind it are a third of what the dynamic loader
// does at start, and only a download needs them: they are loaded by the first one.
struct Curl {
    // The header supplies only the types; the addresses come from dlsym. Each field must be paired
    // with its own function name in LoadCurl, since the cast in Bind checks nothing.
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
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
    // RTLD_NOW resolves the symbols here, so a missing one fails the load rather than ending the
    // process in the middle of a transfer. The handle stays open because the pointers in Curl are
    // used until exit.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Reading dlerror also clears it, so the text is fetched once and kept.
        const char* why = dlerror();
        c.error = std::string("libcurl is not available: ") + (why ? why : "not found");
        return false;
    }
    if (!Bind(library, "curl_global_init", c.globalInit) || !Bind(library, "curl_easy_init", c.easyInit) ||
        !Bind(library, "curl_easy_setopt", c.easySetopt) || !Bind(library, "curl_easy_perform", c.easyPerform) ||
        !Bind(library, "curl_easy_getinfo", c.easyGetinfo) || !Bind(library, "curl_easy_cleanup", c.easyCleanup) ||
        !Bind(library, "curl_easy_strerror", c.easyStrerror) || !Bind(library, "curl_multi_init", c.multiInit) ||
        !Bind(library, "curl_multi_cleanup", c.multiCleanup) ||
        !Bind(library, "curl_multi_add_handle", c.multiAddHandle) ||
        !Bind(library, "curl_multi_remove_handle", c.multiRemoveHandle) ||
        !Bind(library, "curl_multi_perform", c.multiPerform) || !Bind(library, "curl_multi_poll", c.multiPoll) ||
        !Bind(library, "curl_multi_info_read", c.multiInfoRead)) {
        c.error = "libcurl lacks a function this game uses";
        return false;
    }
    if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        c.error = "libcurl could not be initialised";
        return false;
    }
    return true;
}

// Guards the origin below, which worker threads read through IsFetchable on every hop.
std::mutex plainHttpMutex;
std::string plainHttpOrigin;  // tests only

// Holds its own reference to the shared block, so finished can still be read after the WebRequest
// is gone.
struct Worker {
    std::thread thread;
    std::shared_ptr<WebRequest::Shared> shared;
};

std::mutex workersMutex;
// Never destroyed by itself: the guard below empties it before the process's static teardown.
std::vector<Worker>& Workers() {
    static auto* workers = new std::vector<Worker>();
    return *workers;
}

// Made right after libcurl's global set-up, so it is torn down before it (statics go in reverse):
// workers still loading certificates must be done before the TLS library frees its state.
struct ShutdownAtExit {
    ~ShutdownAtExit() { WebRequest::Shutdown(); }
};

struct Sink {
    const std::atomic<bool>* cancelled;
    size_t maxBytes;
    std::vector<uint8_t>* body;
    bool tooLarge = false;
};

// Returning fewer bytes than were offered makes libcurl fail the transfer. The body never grows
// past maxBytes, so the subtraction cannot wrap: with a limit of 1000 and 900 bytes held, a chunk
// of 100 is stored and one of 101 sets tooLarge, which lets Transfer report the size instead of a
// general write error.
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

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Joins the workers that are done already, so finished threads do not pile up.
void ReapFinished() {
    std::vector<Worker> done;
    {
        std::lock_guard lock(workersMutex);
        auto& workers = Workers();
        auto split = std::partition(workers.begin(), workers.end(),
                                    [](const Worker& w) { return !w.shared->finished.load(); });
        std::move(split, workers.end(), std::back_inserter(done));
        workers.erase(split, workers.end());
    }
    // Joined after the lock is released, so the list is not blocked meanwhile.
    for (Worker& w : done) w.thread.join();
}

}  // namespace

// Recognises an address without permitting it: plain http passes here but is normally refused by
// IsFetchable.
bool WebRequest::IsWebAddress(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool WebRequest::IsFetchable(std::string_view url) {
    if (StartsWithNoCase(url, "https://") && url.size() > 8) return true;
    std::lock_guard lock(plainHttpMutex);
    const std::string& origin = plainHttpOrigin;
    return !origin.empty() && url.substr(0, origin.size()) == origin &&
           (url.size() == origin.size() || url[origin.size()] == '/');
}

void WebRequest::AllowPlainHttpForTests(std::string origin) {
    std::lock_guard lock(plainHttpMutex);
    plainHttpOrigin = std::move(origin);
}

namespace {
// Plain http stays allowed only for the run that asked for it.
[[maybe_unused]] const bool resets = ServiceContext::OnReset([] {
    std::lock_guard lock(plainHttpMutex);
    plainHttpOrigin.clear();
});
}  // namespace

WebRequest::WebRequest(std::string url) : url_(std::move(url)), shared_(std::make_shared<Shared>()) {}

// Does not wait for the worker, which keeps the shared block alive through its own reference and
// is joined later from the list.
WebRequest::~WebRequest() {
    shared_->cancelled.store(true, std::memory_order_relaxed);
}

int WebRequest::InFlight() {
    return inFlight.load();
}

// Flags every worker before joining the first, so they wind down side by side instead of one after
// another. The list is swapped out under the lock, which makes a second call find nothing to join.
void WebRequest::Shutdown() {
    std::vector<Worker> all;
    {
        std::lock_guard lock(workersMutex);
        all.swap(Workers());
    }
    for (Worker& w : all) w.shared->cancelled.store(true);
    for (Worker& w : all) w.thread.join();
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, Options options) {
    std::shared_ptr<WebRequest> request(new WebRequest(url));
    // Marks the request as delivered, so Poll returns true at once; no worker exists that would
    // ever set done.
    auto refuse = [&](std::string why) {
        request->response_.error = std::move(why);
        request->delivered_ = true;
        return request;
    };
    if (!IsFetchable(url)) return refuse("not an https address");
    // curl_global_init is not safe to race with other libcurl calls; every transfer passes here first.
    std::call_once(curlInitOnce, [] {
        curlReady = LoadCurl(TheCurl());
        static ShutdownAtExit guard;
    });
    if (!curlReady) return refuse(TheCurl().error);
    ReapFinished();

    // Counted before the thread exists, so a quick worker cannot decrement first.
    ++inFlight;
    try {
        // Held until the thread is in the list, so Shutdown cannot swap the list between the start
        // and the push and miss it.
        std::lock_guard lock(workersMutex);
        std::thread thread([shared = request->shared_, url = std::move(url), options] {
            Transfer(*shared, url, options);
            // Done comes before the decrement, so InFlight may briefly count a request whose Poll
            // already returns true.
            shared->done.store(true, std::memory_order_release);
            --inFlight;
            shared->finished.store(true);
        });
        Workers().push_back({std::move(thread), request->shared_});
    } catch (const std::system_error& e) {
        // The thread did not start, so its own decrement will not run.
        --inFlight;
        return refuse(std::string("cannot start a worker thread: ") + e.what());
    }
    return request;
}

void WebRequest::Transfer(Shared& shared, const std::string& url, const Options& options) {
    Response& r = shared.response;
    const Curl& lib = TheCurl();
    // One deadline covers all hops: with a timeout of 30 seconds, a second hop that starts after
    // 12 gets about 18000 ms, of which at most 10000 may go on connecting. A timeout of zero
    // becomes 1 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(1L, long(options.timeoutSeconds * 1000.0)));
    std::string address = url;
    // Redirects are followed here rather than by libcurl, so each new address is checked like the first.
    for (int hop = 0;; ++hop) {
        if (!IsFetchable(address)) {
            r.error = "redirected to an address that is not https: " + address.substr(0, 200);
            break;
        }
        const long remainingMs =
            long(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (remainingMs <= 0) {
            r.error = "timed out";
            break;
        }
        CURL* curl = lib.easyInit();
        CURLM* multi = lib.multiInit();
        if (!curl || !multi) {
            if (curl) lib.easyCleanup(curl);
            if (multi) lib.multiCleanup(multi);
            r.error = "cannot start a transfer";
            break;
        }
        // Drops the body of the redirect answer that led to this hop.
        r.body.clear();
        Sink sink{&shared.cancelled, options.maxBytes, &r.body};
        char errorText[CURL_ERROR_SIZE] = {};
        const bool plain = !StartsWithNoCase(address, "https://");
        // easySetopt is variadic and converts nothing, so numbers must be passed as exactly long
        // or curl_off_t, whichever the option expects.
        lib.easySetopt(curl, CURLOPT_URL, address.c_str());
        lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, plain ? "http" : "https");
        lib.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);  // required off the main thread
        lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, remainingMs);
        lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(remainingMs, 10000L));
        lib.easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
        lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
        lib.easySetopt(curl, CURLOPT_WRITEDATA, &sink);
        // libcurl calls the progress function only when NOPROGRESS is off.
        lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
        lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
        lib.easySetopt(curl, CURLOPT_XFERINFODATA, &sink);
        lib.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
        lib.easySetopt(curl, CURLOPT_USERAGENT, "Tessaroo");
        lib.multiAddHandle(multi, curl);

        // Short waits, so a cancel is seen within a few hundredths of a second.
        CURLcode code = CURLE_OK;
        int running = 1;
        while (true) {
            if (lib.multiPerform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            if (!running) break;
            if (shared.cancelled.load(std::memory_order_relaxed)) {
                code = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            lib.multiPoll(multi, nullptr, 0, 20, nullptr);
        }
        // The transfer's own result arrives as a message once it has ended. After a cancel it is
        // still running, so the code set in the loop stands.
        if (!running) {
            int queued = 0;
            while (CURLMsg* message = lib.multiInfoRead(multi, &queued))
                if (message->msg == CURLMSG_DONE) code = message->data.result;
        }
        long status = 0;
        char* location = nullptr;
        lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        lib.easyGetinfo(curl, CURLINFO_REDIRECT_URL, &location);
        // Copied now because the string belongs to the handle and dies with easyCleanup.
        const std::string next = location ? location : "";
        lib.multiRemoveHandle(multi, curl);
        lib.easyCleanup(curl);
        lib.multiCleanup(multi);

        r.status = status;
        if (code != CURLE_OK) {
            // Size is tested first because WriteBody's refusal reaches here as a plain write
            // error.
            if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                r.error = "larger than " + std::to_string(options.maxBytes) + " bytes";
            else if (shared.cancelled.load())
                r.error = "cancelled";
            else
                r.error = errorText[0] ? errorText : lib.easyStrerror(code);
            break;
        }
        // Hop 0 is the original address, so MaxRedirects redirects are followed and the next one
        // fails. A 3xx without a target falls through to the status error below.
        if (status >= 300 && status < 400 && !next.empty()) {
            if (hop >= MaxRedirects) {
                r.error = "more than " + std::to_string(MaxRedirects) + " redirects";
                break;
            }
            address = next;
            continue;
        }
        if (status < 200 || status >= 300)
            r.error = "HTTP status " + std::to_string(status);
        else
            r.ok = true;
        break;
    }
    // A failed download hands over no partial body, though the status stays.
    if (!r.ok) r.body.clear();
}

// The response is moved out only once; later calls return true without touching the shared block.
bool WebRequest::Poll() {
    if (delivered_) return true;
    if (!shared_->done.load(std::memory_order_acquire)) return false;
    response_ = std::move(shared_->response);
    delivered_ = true;
    return true;
}

}  // namespace tess
