/*
 * Serves canned HTTP answers over real loopback sockets. The constructor listens on a port the
 * system picks and starts an accepting thread, which gives each connection a thread of its own
 * that reads requests and chooses the answer by path. Threads and tests share atomic counters and
 * a stop flag, while a mutex guards the lists of sockets and threads. Blocking waits are either
 * short or ended by a socket shutdown, so the destructor can join every thread.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace tess::test {

namespace {

// Waits up to `millis` for the peer to send something or hang up; true when it hung up.
bool PeerClosedWithin(int fd, int millis, const std::atomic<bool>& stop) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (!stop && std::chrono::steady_clock::now() < end) {
        // Waits in slices of 20 ms so that a stop is noticed soon, however long `millis` is.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char c;
            // Peeking leaves the data unread. A result of 0 means the peer closed; a negative one,
            // such as after a reset, counts as closed too.
            if (::recv(fd, &c, 1, MSG_PEEK) <= 0) return true;
        }
    }
    return false;
}

void SendAll(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error; otherwise SIGPIPE would end the test process.
        const ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

}  // namespace

LoopbackServer::LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because the thread uses listener_. Clients can connect even before it runs,
    // since the socket already listens.
    acceptor_ = std::thread([this] { Accept(); });
}

// The acceptor is joined first so that no connection is added any more. Shutting the sockets down
// then wakes threads blocked in recv. Serve never takes the mutex, so joining while holding it
// cannot deadlock.
LoopbackServer::~LoopbackServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    std::lock_guard lock(mutex_);
    for (const int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    for (auto& t : connections_) t.join();
    for (const int fd : fds_) ::close(fd);
}

void LoopbackServer::Accept() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        fds_.push_back(fd);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackServer::Serve(int fd) {
    std::string in;
    char buf[4096];
    while (!stop_) {
        // One request: the headers, then Content-Length bytes of body.
        size_t headerEnd;
        while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, static_cast<size_t>(n));
        }
        const std::string head = in.substr(0, headerEnd);
        size_t length = 0;
        // The name is matched with exactly this spelling, 16 characters including the space.
        // Without it the body counts as empty.
        if (const auto cl = head.find("Content-Length: "); cl != std::string::npos)
            length = std::stoul(head.substr(cl + 16));
        while (in.size() < headerEnd + 4 + length) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, static_cast<size_t>(n));
        }
        const std::string body = in.substr(headerEnd + 4, length);
        // Bytes past this request stay in the buffer as the start of the next one on the same
        // connection.
        in.erase(0, headerEnd + 4 + length);
        const std::string method = head.substr(0, head.find(' '));
        const auto pathStart = head.find(' ') + 1;
        // For "GET /echo HTTP/1.1" the path starts at 4 and the next space is at 9, which gives
        // "/echo".
        const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
        ++requests_;

        // Each line in `extra` must bring its own line end, because the blank line that closes the
        // headers follows directly.
        auto answer = [&](int status, const std::string& text, const std::string& extra = "") {
            SendAll(fd, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                            std::to_string(text.size()) + "\r\n" + extra + "\r\n" + text);
        };
        if (path == "/echo") {
            answer(200, method + ":" + body, "X-Seen: Yes\r\n");
        } else if (path == "/slow") {
            if (PeerClosedWithin(fd, slowMillis, stop_)) break;
            answer(200, "slow");
        } else if (path == "/hang") {
            while (!stop_)
                if (PeerClosedWithin(fd, 1000, stop_)) {
                    ++closedByClient_;
                    // Leaves only the waiting loop; the break after it ends the connection.
                    break;
                }
            break;
        } else if (path == "/close") {
            break;
        } else if (path == "/big") {
            answer(200, std::string(bigBytes, 'x'));
        } else if (path.rfind("/status/", 0) == 0) {
            answer(std::stoi(path.substr(8)), "{}", "Retry-After: 3\r\n");
        } else {
            answer(404, "no");
        }
    }
    // Closed by the destructor, after every connection's thread is done, so no number is reused meanwhile.
    ::shutdown(fd, SHUT_RDWR);
}

}  // namespace tess::test
