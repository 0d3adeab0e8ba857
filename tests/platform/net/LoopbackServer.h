#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tess::test {

// A tiny HTTP/1.1 server on 127.0.0.1 for the client's tests, one thread per connection. By path:
// /echo answers 200 with the method and body it got (and an X-Seen header), /slow answers after
// slowMillis, /hang never answers, /close hangs up without answering, /big answers bigBytes bytes,
// /status/N answers status N with "Retry-After: 3".
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Requests() const { return requests_; }              // whole requests read
    int ClosedByClient() const { return closedByClient_; }  // connections the client hung up on first

    int slowMillis = 1500;
    size_t bigBytes = 4096;

private:
    void Accept();
    void Serve(int fd);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> closedByClient_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> fds_;
};

}  // namespace tess::test
