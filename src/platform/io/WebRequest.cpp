/*
 * Runs each GET as a libcurl loop on its own thread and hands the result over through a Shared
 * block that the request and the worker both keep alive. Get refuses an address or starts the
 * worker, Transfer follows redirects and fills the response, and Poll moves it out once done is
 * set. The Workers list holds the threads until ReapFinished, run by a later Get, or Shutdown
 * joins them. Destroying a request just raises its cancelled flag, so it does not wait for the
 * network.
 */
#include "platform/io/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

namespace tess {

// The worker writes the response and then sets done (release); the main thread reads the response
// only after seeing done (acquire), so no lock is needed.
struct WebRequest::Shared {
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};  // the worker's last act: it may be joined without waiting
    Response response;
};

namespace {

using Clock = std::chrono::steady_clock;

// Lowered by the worker after done is set, so for a moment it can still count a request whose Poll
// is already true.
std::atomic<int> inFlight{0};
std::once_flag curlInitOnce;
// Written inside call_once and read after it, which orders the two across threads. A failed set-up
// is not tried again.
bool curlReady = false;

std::mutex plainHttpMutex;
std::string plainHttpOrigin;  // tests only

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

// Returning fewer bytes than were offered makes libcurl fail the transfer, which is how a cancel
// and an oversized body both stop it.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    // Compared below with the room left, not added to the size, so the sum cannot overflow: with
    // maxBytes 100 and 90 held, 10 bytes fit and 11 fail. The subtraction cannot wrap, as the body
    // never grows past maxBytes.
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

// libcurl aborts the transfer when this returns non-zero. It covers stretches in which no body
// arrives and WriteBody is not called.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Sink*>(user)->cancelled->load(std::memory_order_relaxed) ? 1 : 0;
}

// Only text is folded, so prefix must be given in lower case.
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
        // Running workers move to the front, leaving those to take out from split onwards. The
        // list's order carries no meaning.
        auto split = std::partition(workers.begin(), workers.end(),
                                    [](const Worker& w) { return !w.shared->finished.load(); });
        std::move(split, workers.end(), std::back_inserter(done));
        workers.erase(split, workers.end());
    }
    // Joined outside the lock, so other threads can use the list meanwhile.
    for (Worker& w : done) w.thread.join();
}

}  // namespace

bool WebRequest::IsWebAddress(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool WebRequest::IsFetchable(std::string_view url) {
    if (StartsWithNoCase(url, "https://") && url.size() > 8) return true;
    std::lock_guard lock(plainHttpMutex);
    const std::string& origin = plainHttpOrigin;
    // The origin must be followed by a slash or the end of the address: an origin ending in :80
    // does not admit :8080, where the next character is '8'.
    return !origin.empty() && url.substr(0, origin.size()) == origin &&
           (url.size() == origin.size() || url[origin.size()] == '/');
}

void WebRequest::AllowPlainHttpForTests(std::string origin) {
    std::lock_guard lock(plainHttpMutex);
    plainHttpOrigin = std::move(origin);
}

WebRequest::WebRequest(std::string url) : url_(std::move(url)), shared_(std::make_shared<Shared>()) {}

WebRequest::~WebRequest() {
    // Relaxed is enough because the flag publishes no other data.
    shared_->cancelled.store(true, std::memory_order_relaxed);
}

int WebRequest::InFlight() {
    return inFlight.load();
}

void WebRequest::Shutdown() {
    std::vector<Worker> all;
    {
        std::lock_guard lock(workersMutex);
        all.swap(Workers());
    }
    // All are cancelled before the first join, so the workers wind down together and their waits
    // do not add up.
    for (Worker& w : all) w.shared->cancelled.store(true);
    for (Worker& w : all) w.thread.join();
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, Options options) {
    // The url is copied here because it is still needed for the check and is then moved into the
    // worker.
    std::shared_ptr<WebRequest> request(new WebRequest(url));
    auto refuse = [&](std::string why) {
        request->response_.error = std::move(why);
        // Already delivered, so Poll returns true at once and callers handle a refusal like any
        // other failed request.
        request->delivered_ = true;
        return request;
    };
    if (!IsFetchable(url)) return refuse("not an https address");
    // curl_global_init is not safe to race with other libcurl calls; every transfer passes here first.
    std::call_once(curlInitOnce, [] {
        curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        static ShutdownAtExit guard;
    });
    if (!curlReady) return refuse("libcurl could not be initialised");
    ReapFinished();

    // Counted before the thread exists, so a quick worker cannot take the count below zero. The
    // catch undoes it when no thread starts.
    ++inFlight;
    try {
        // Held from the thread's start until it is listed, so Shutdown cannot miss a worker that
        // is already running.
        std::lock_guard lock(workersMutex);
        std::thread thread([shared = request->shared_, url = std::move(url), options] {
            Transfer(*shared, url, options);
            shared->done.store(true, std::memory_order_release);
            --inFlight;
            shared->finished.store(true);
        });
        Workers().push_back({std::move(thread), request->shared_});
    } catch (const std::system_error& e) {
        --inFlight;
        return refuse(std::string("cannot start a worker thread: ") + e.what());
    }
    return request;
}

void WebRequest::Transfer(Shared& shared, const std::string& url, const Options& options) {
    Response& r = shared.response;
    // One deadline serves all hops: if the first uses 15 of 20 seconds, the next gets 5. A zero or
    // negative timeout becomes 1 ms.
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
        // libcurl takes a timeout of 0 to mean no limit, so a spent deadline has to end here.
        if (remainingMs <= 0) {
            r.error = "timed out";
            break;
        }
        CURL* curl = curl_easy_init();
        CURLM* multi = curl_multi_init();
        if (!curl || !multi) {
            if (curl) curl_easy_cleanup(curl);
            if (multi) curl_multi_cleanup(multi);
            r.error = "cannot start a transfer";
            break;
        }
        // Drops whatever a redirect answer carried, so the size cap counts this hop alone.
        r.body.clear();
        Sink sink{&shared.cancelled, options.maxBytes, &r.body};
        char errorText[CURL_ERROR_SIZE] = {};
        const bool plain = !StartsWithNoCase(address, "https://");
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, plain ? "http" : "https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // required off the main thread
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, remainingMs);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(remainingMs, 10000L));
        // Fails early when the announced length is over the cap; WriteBody counts what really
        // arrives.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tessaroo");
        curl_multi_add_handle(multi, curl);

        // Short waits, so a cancel is seen within a few hundredths of a second.
        CURLcode code = CURLE_OK;
        int running = 1;
        while (true) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            if (!running) break;
            if (shared.cancelled.load(std::memory_order_relaxed)) {
                code = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            // Returns sooner when a socket is ready, so 20 ms bounds only the idle waits.
            curl_multi_poll(multi, nullptr, 0, 20, nullptr);
        }
        // Only a transfer that ran to its end has a result to read. After a cancel, the code set
        // in the loop stands.
        if (!running) {
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued))
                if (message->msg == CURLMSG_DONE) code = message->data.result;
        }
        long status = 0;
        char* location = nullptr;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        // Copied before the clean-up, because the pointer belongs to the curl handle.
        const std::string next = location ? location : "";
        curl_multi_remove_handle(multi, curl);
        curl_easy_cleanup(curl);
        curl_multi_cleanup(multi);

        r.status = status;
        if (code != CURLE_OK) {
            // The flags are asked before the code, since WriteBody's refusal shows up as the same
            // write error for a cancel and for an oversized body.
            if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                r.error = "larger than " + std::to_string(options.maxBytes) + " bytes";
            else if (shared.cancelled.load())
                r.error = "cancelled";
            else
                r.error = errorText[0] ? errorText : curl_easy_strerror(code);
            break;
        }
        // A 3xx answer without a target falls through and fails with its HTTP status.
        if (status >= 300 && status < 400 && !next.empty()) {
            // hop equals the redirects followed so far: hops 0 to 5 make six requests, and a
            // redirect answered at hop 5 would be the sixth, so it fails.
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
    // A failed request keeps its status and error but no partial or error-page body.
    if (!r.ok) r.body.clear();
}

bool WebRequest::Poll() {
    if (delivered_) return true;
    if (!shared_->done.load(std::memory_order_acquire)) return false;
    // Moved out once; delivered_ keeps later calls from replacing the response with the emptied
    // one.
    response_ = std::move(shared_->response);
    delivered_ = true;
    return true;
}

}  // namespace tess
