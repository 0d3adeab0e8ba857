/*
 * Starts an HttpServer for a test and takes it down again.
 */
#include "RunningServer.h"

#include <stdexcept>
#include <string>

namespace tess::server::test {

RunningServer::RunningServer(HttpServerOptions options, HttpHandler api) {
    options.bind = "127.0.0.1";
    options.port = 0;
    server_ = std::make_unique<HttpServer>(std::move(options), std::move(api));
    std::string error;
    // Listening comes before the thread starts, so the port is known and clients can connect once
    // the constructor returns.
    if (!server_->Listen(error)) throw std::runtime_error(error);
    std::packaged_task<void()> run([this] { server_->Run(); });
    finished_ = run.get_future();
    thread_ = std::thread(std::move(run));
}

RunningServer::~RunningServer() {
    // Stop makes Run return; without it join would wait on.
    server_->Stop();
    thread_.join();
}

bool RunningServer::Finished(std::chrono::seconds bound) {
    return finished_.wait_for(bound) == std::future_status::ready;
}

}  // namespace tess::server::test
