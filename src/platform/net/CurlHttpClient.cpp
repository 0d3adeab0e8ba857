/*
 * Requests pass from the main thread to one worker, and answers pass back, through queues guarded
 * by a single mutex. Send keeps the callback on the main side and queues the request; Run gives it
 * a curl handle from Prepare once a slot is free, Finish queues the answer, and Poll matches it to
 * its callback by id. Callbacks never enter the shared state, so erasing one is enough to silence
 * a request. While the worker runs, the main thread touches the multi handle only through
 * curl_multi_wakeup, which libcurl allows from other threads.
 */
#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace tess {

namespace {

// Shared by all clients in the process, so curl_global_init runs once however many are
// constructed.
std::once_flag curlStarted;

// One transfer on the worker thread: the easy handle and everything it points into.
struct Transfer {
    HttpClient::RequestId id = 0;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpResponse response;
    size_t maxBytes = 0;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    // The handle goes before the header list it points to. It must already be out of the multi
    // handle, which is why Run removes it before each erase.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

// A body of exactly maxBytes passes. With a cap of 10 and 8 bytes held, a piece of 3 is refused,
// and tooLarge lets Finish tell this from other write errors.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t.response.body.size() + n > t.maxBytes) {
        t.tooLarge = true;
        return 0;  // libcurl stops the transfer
    }
    t.response.body.append(data, n);
    return n;
}

// libcurl calls this once per complete header line. A name that occurs twice keeps its last value.
size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    // A new status line (after "100 Continue") starts the headers over.
    if (line.rfind("HTTP/", 0) == 0) {
        t.response.headers.clear();
        return n;
    }
    const auto colon = line.find(':');
    // The blank line that ends the headers has no colon; returning n accepts it, while a smaller
    // count would abort the transfer.
    if (colon == std::string::npos) return n;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    t.response.headers[name] = value;
    return n;
}

// Whatever is not listed, TLS failures among them, becomes Other.
HttpFault FaultOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpFault::Unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFault::Timeout;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return HttpFault::ConnectionClosed;
        default:
            return HttpFault::Other;
    }
}

// At least 1 ms, because libcurl reads 0 as "use the default" and not as "at once": 0.25 s gives
// 250, 0 s gives 1.
long Millis(double seconds) {
    return static_cast<long>(std::max(1.0, seconds * 1000.0));
}

// The request moves into the Transfer first because libcurl keeps bare pointers to the body, the
// error buffer and the Transfer itself; the heap object keeps those addresses fixed. A null easy
// tells Run that no handle could be made.
std::unique_ptr<Transfer> Prepare(HttpClient::RequestId id, HttpRequest request, size_t maxBytes) {
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->request = std::move(request);
    t->maxBytes = maxBytes;
    t->easy = curl_easy_init();
    if (!t->easy) return t;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Millis(t->request.connectTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(t->request.timeoutSeconds));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    // No "Expect: 100-continue" wait before a large body.
    t->headers = curl_slist_append(t->headers, "Expect:");
    for (const auto& h : t->request.headers) t->headers = curl_slist_append(t->headers, h.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    const auto& method = t->request.method;
    if (method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        // POSTFIELDS makes this a POST, and CUSTOMREQUEST below swaps only the method word. The
        // explicit size lets a body hold NUL bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request.body.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request.body.size()));
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return t;
}

}  // namespace

// The mutex guards incoming, cancelled, done and stop. The constructor sets options and multi
// before the worker starts, and they stay as they are until it is joined.
struct CurlHttpClient::Shared {
    Options options;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::deque<std::pair<RequestId, HttpRequest>> incoming;
    std::vector<RequestId> cancelled;
    std::deque<std::pair<RequestId, HttpResponse>> done;
    bool stop = false;

    void Run();
    void Finish(Transfer& t, CURLcode code);
};

void CurlHttpClient::Shared::Finish(Transfer& t, CURLcode code) {
    HttpResponse& r = t.response;
    if (code == CURLE_OK) {
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    } else {
        // Partial results are dropped, so a failed transfer never looks answered, even if a status
        // line had arrived.
        r.status = 0;
        r.headers.clear();
        r.body.clear();
        r.fault = t.tooLarge ? HttpFault::Other : FaultOf(code);
        r.error = t.tooLarge ? "the answer is larger than " + std::to_string(t.maxBytes) + " bytes"
                             : (t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code)));
    }
    std::lock_guard lock(mutex);
    done.emplace_back(t.id, std::move(r));
}

void CurlHttpClient::Shared::Run() {
    std::deque<std::pair<RequestId, HttpRequest>> queued;
    std::map<RequestId, std::unique_ptr<Transfer>> active;
    for (;;) {
        std::vector<RequestId> cancels;
        {
            std::lock_guard lock(mutex);
            if (stop) break;
            // Only the hand-over happens under the lock, so Send and Cancel never wait for network
            // work.
            for (auto& r : incoming) queued.push_back(std::move(r));
            incoming.clear();
            cancels.swap(cancelled);
        }
        // Runs after incoming is taken over, so a request sent and cancelled between two passes is
        // found in queued. An id found nowhere has finished already, and Poll drops its answer.
        for (const RequestId id : cancels) {
            std::erase_if(queued, [id](const auto& q) { return q.first == id; });
            if (const auto it = active.find(id); it != active.end()) {
                curl_multi_remove_handle(multi, it->second->easy);
                active.erase(it);
            }
        }
        while (!queued.empty() && static_cast<int>(active.size()) < options.maxParallel) {
            auto [id, request] = std::move(queued.front());
            queued.pop_front();
            auto t = Prepare(id, std::move(request), options.maxBodyBytes);
            if (!t->easy || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
                t->response.fault = HttpFault::Other;
                t->response.error = "the request could not be started";
                std::lock_guard lock(mutex);
                done.emplace_back(id, std::move(t->response));
                continue;
            }
            active.emplace(id, std::move(t));
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            // Copied first, because msg is no longer valid once its handle is removed.
            const CURLcode code = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            Finish(*t, code);
            active.erase(t->id);
        }
        // A transfer that just ended leaves room for a queued one: start it now rather than after a rest.
        if (!queued.empty() && static_cast<int>(active.size()) < options.maxParallel) continue;
        // Sleeps until a socket is ready, a timeout of libcurl's is due, or Send/Cancel/stop wakes it.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // On stop, running transfers are detached before active destroys them; queued requests are
    // simply dropped.
    for (auto& [id, t] : active) curl_multi_remove_handle(multi, t->easy);
}

CurlHttpClient::CurlHttpClient(Options options) : shared_(std::make_unique<Shared>()) {
    std::call_once(curlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    shared_->options = options;
    shared_->multi = curl_multi_init();
    worker_ = std::thread([s = shared_.get()] { s->Run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    // Without the wakeup the join could wait out the one-second poll. The multi handle is freed
    // only after the join, since the worker uses it until then.
    curl_multi_wakeup(shared_->multi);
    worker_.join();
    curl_multi_cleanup(shared_->multi);
}

HttpClient::RequestId CurlHttpClient::Send(HttpRequest request, Callback callback) {
    const RequestId id = nextId_++;
    callbacks_.emplace(id, std::move(callback));
    {
        std::lock_guard lock(shared_->mutex);
        shared_->incoming.emplace_back(id, std::move(request));
    }
    curl_multi_wakeup(shared_->multi);
    return id;
}

void CurlHttpClient::Cancel(RequestId id) {
    // Unknown, finished and already cancelled ids end here. Erasing the callback is what keeps it
    // from running; telling the worker only ends the transfer early.
    if (callbacks_.erase(id) == 0) return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->cancelled.push_back(id);
    }
    curl_multi_wakeup(shared_->multi);
}

void CurlHttpClient::Poll() {
    std::deque<std::pair<RequestId, HttpResponse>> arrived;
    {
        std::lock_guard lock(shared_->mutex);
        // Callbacks run after the lock is released, since Send and Cancel take the same mutex.
        // Answers that arrive meanwhile wait for the next Poll.
        arrived.swap(shared_->done);
    }
    for (auto& [id, response] : arrived) {
        const auto it = callbacks_.find(id);
        if (it == callbacks_.end()) continue;  // cancelled after it arrived
        Callback callback = std::move(it->second);
        callbacks_.erase(it);
        callback(response);  // may Send or Cancel
    }
}

}  // namespace tess
