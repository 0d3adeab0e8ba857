/*
 * Answers HTTP requests on the loopback interface from one background thread, using replies the
 * test registers by path. The constructor opens the listener and starts the thread, which accepts
 * a client, reads its request header, looks up the reply, waits if it is held, sends it and closes
 * the connection. Routes and the two flags are shared with the test's thread under one mutex,
 * while the request count is atomic.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tess::test {

// A one-connection-at-a-time HTTP server on 127.0.0.1 with canned replies, so download tests never
// touch the network. Unknown paths get 404. A held reply waits until Release().
class LocalHttpServer {
public:
    // Tests fill this by position, as in {302, "", false, url}, so the field order matters.
    struct Reply {
        int status = 200;
        std::string body;
        bool hold = false;
        std::string location;  // sent as a Location header (redirects)
    };

    LocalHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) return;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname below reads back which one.
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        port_ = ntohs(addr.sin_port);
        // Started last, once every member the thread uses is constructed and the port is known.
        thread_ = std::thread([this] { Serve(); });
    }

    ~LocalHttpServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        // Wakes a held reply so that join need not sit out its timeout. The listener is closed
        // only after the join, since Serve still polls it.
        released_.notify_all();
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool Ok() const { return listener_ >= 0; }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void Route(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(reply);
    }
    // Stays in force: release_ is never reset, so later held replies go out at once too.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }
    int Requests() const { return requests_.load(); }

private:
    void Serve() {
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
            }
            pollfd p{listener_, POLLIN, 0};
            // The 20 ms timeout brings the loop back to check stopping_; without it the destructor
            // could wait forever for a client.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            Answer(client);
            ::close(client);
        }
    }

    void Answer(int client) {
        std::string request;
        char buffer[2048];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, size_t(n));
        }
        // Counted before any hold, so a test can wait for Requests() to reach 1 while the answer
        // is still pending.
        ++requests_;
        // "GET /path HTTP/1.1"
        const size_t start = request.find(' ') + 1;
        // For "GET /pic.png HTTP/1.1" start is 4 and the next space is at 12, giving the 8
        // characters "/pic.png".
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Reply reply{404, "not here"};
        {
            std::unique_lock lock(mutex_);
            if (auto it = routes_.find(path); it != routes_.end()) reply = it->second;
            // Waiting gives up the mutex, so Route() and Release() can still run. After 10 seconds
            // the reply is sent regardless.
            if (reply.hold)
                released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_ || stopping_; });
        }
        const std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                                 " X\r\nContent-Length: " + std::to_string(reply.body.size()) +
                                 (reply.location.empty() ? "" : "\r\nLocation: " + reply.location) +
                                 "\r\nConnection: close\r\n\r\n";
        const std::string all = head + reply.body;
        // MSG_NOSIGNAL: a client that gave up must not kill the test with SIGPIPE.
        for (size_t sent = 0; sent < all.size();) {
            // send may take only part of the data, so the loop continues from what was accepted.
            const ssize_t n = ::send(client, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, Reply> routes_;
    bool release_ = false;
    bool stopping_ = false;
    std::atomic<int> requests_{0};
};

}  // namespace tess::test
