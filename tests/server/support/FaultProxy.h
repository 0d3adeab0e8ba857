#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tess::test {

// A loopback HTTP proxy in front of a server, for the faults a player's network brings: it passes each
// request on, answers 500 itself, or holds each answer for a while first. One request per connection
// (it asks the server to close after each), so every request meets the mode of the moment it came in.
class FaultProxy {
public:
    enum class Mode { Pass, Fail500, Slow };

    explicit FaultProxy(int upstreamPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    void SetMode(Mode mode) { mode_ = mode; }
    // How long a Slow answer is held before the server is even asked.
    void SetDelay(double seconds) { delayMs_ = static_cast<int>(seconds * 1000); }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Requests answered so far in each way.
    int Passed() const { return passed_; }
    int Failed() const { return failed_; }
    int Delayed() const { return delayed_; }

private:
    void Accept();
    void Serve(int client);
    bool Sleep(int ms) const;

    int upstreamPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<Mode> mode_{Mode::Pass};
    std::atomic<int> delayMs_{5000};
    std::atomic<bool> stop_{false};
    std::atomic<int> passed_{0}, failed_{0}, delayed_{0};
    std::mutex mutex_;
    std::vector<int> clients_;  // open client sockets, shut down when the proxy goes
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace tess::test
