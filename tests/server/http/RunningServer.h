#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>

#include "server/http/HttpServer.h"

namespace tess::server::test {

// An HttpServer on 127.0.0.1 at a free port, running on a thread of its own until the test ends.
class RunningServer {
public:
    RunningServer(HttpServerOptions options, HttpHandler api);
    ~RunningServer();
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    uint16_t Port() const { return server_->Port(); }
    HttpServer& Server() { return *server_; }
    // Whether Run() has returned within `bound` (a guard against a hang, not a speed check).
    bool Finished(std::chrono::seconds bound = std::chrono::seconds(10));

private:
    std::unique_ptr<HttpServer> server_;
    std::future<void> finished_;
    std::thread thread_;
};

}  // namespace tess::server::test
