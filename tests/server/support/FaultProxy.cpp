/*
 * A loopback proxy between an HTTP client and a server on a local port, which passes a request on,
 * delays it or answers it with a 500, depending on the current mode. The acceptor thread hands
 * each connection to a thread of its own in Serve, which handles one request and closes. The mutex
 * guards the list of open clients and the list of threads, which the acceptor fills and the
 * destructor winds down.
 */
#include "server/support/FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace tess::test {

namespace {

// 32 MiB, or 33,554,432 bytes, tested before each append, separately for the head and the body.
constexpr size_t MaxRequestBytes = size_t(32) << 20;

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a closed peer into an
// error return; otherwise SIGPIPE could end the whole test process.
bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// One whole request: its head (with the Connection header replaced by "close") and its body.
bool ReadRequest(int fd, std::string& request) {
    std::string data;
    char buf[65536];
    size_t headEnd = std::string::npos;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || data.size() > MaxRequestBytes) return false;
        data.append(buf, static_cast<size_t>(n));
    }
    // Keeps the last header's line end, so the loop below finds one for every line.
    const std::string head = data.substr(0, headEnd + 2);
    std::string rewritten;
    size_t length = 0;
    for (size_t at = 0; at < head.size();) {
        const size_t eol = head.find("\r\n", at);
        const std::string line = head.substr(at, eol - at);
        at = eol + 2;
        // A request line without a colon is taken whole, matches neither name and is copied
        // unchanged.
        const std::string name = Lower(line.substr(0, line.find(':')));
        if (name == "content-length") length = std::stoul(line.substr(line.find(':') + 1));
        if (name == "connection") continue;
        rewritten += line + "\r\n";
    }
    // Makes the upstream close after its response, which is how the relay loop in Serve knows that
    // the response is complete.
    rewritten += "Connection: close\r\n\r\n";
    // Bytes received along with the head already belong to the body. Without a Content-Length the
    // expected length stays 0 and nothing more is read.
    std::string body = data.substr(headEnd + 4);
    while (body.size() < length) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || body.size() > MaxRequestBytes) return false;
        body.append(buf, static_cast<size_t>(n));
    }
    request = rewritten + body;
    return true;
}

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FaultProxy::FaultProxy(int upstreamPort) : upstreamPort_(upstreamPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one, and getsockname reads it back below.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 64) != 0)
        throw std::runtime_error("the proxy cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
}

FaultProxy::~FaultProxy() {
    // The order matters: once the acceptor is joined, no client or thread can be added. The
    // shutdown then wakes threads blocked on a client, and the lock is released before joining
    // because Serve takes it at its end.
    stop_ = true;
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : threads_) t.join();
    ::close(listener_);
}

// Sleeps in 10 ms slices so that a long delay cannot hold up the destructor; false means the proxy
// is stopping.
bool FaultProxy::Sleep(int ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (stop_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void FaultProxy::Accept() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The 50 ms timeout lets the loop notice stop_ when nobody connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard lock(mutex_);
        // Listed before its thread starts, so Serve cannot try to remove a client that is not
        // there yet.
        clients_.push_back(client);
        threads_.emplace_back([this, client] { Serve(client); });
    }
}

void FaultProxy::Serve(int client) {
    std::string request;
    if (ReadRequest(client, request)) {
        // Read once, after the whole request is in, so a mode change during a delay affects
        // neither this request's handling nor its counter.
        const Mode mode = mode_;
        if (mode == Mode::Fail500) {
            const std::string body = R"({"error":{"code":"internal","message":"internal error"}})";
            SendAll(
                client,
                "HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            ++failed_;
        } else if (mode == Mode::Pass || Sleep(delayMs_)) {
            // A delay is over before the upstream sees anything; if it is cut short by the stop,
            // the request is neither forwarded nor counted.
            const int upstream = Connect(upstreamPort_);
            if (upstream >= 0 && SendAll(upstream, request)) {
                char buf[65536];
                for (ssize_t n; (n = ::recv(upstream, buf, sizeof buf, 0)) != 0;) {
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0 || !SendAll(client, std::string(buf, static_cast<size_t>(n)))) break;
                }
            }
            if (upstream >= 0) ::close(upstream);
            ++(mode == Mode::Pass ? passed_ : delayed_);
        }
    }
    // Closed by the proxy's end (and never again shut down by number: the number may be reused).
    std::lock_guard lock(mutex_);
    std::erase(clients_, client);
    ::close(client);
}

}  // namespace tess::test
