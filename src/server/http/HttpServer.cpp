#include "server/http/HttpServer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "server/http/Connection.h"
#include "server/http/ServerContext.h"

namespace tess::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Out of descriptors (or a like passing failure): try again soon instead of spinning on the error.
constexpr std::chrono::milliseconds kAcceptRetry{50};

std::string EndpointText(const std::string& host, uint16_t port) {
    bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

struct HttpServer::Impl {
    Impl(HttpServerOptions options, HttpHandler api)
        : threads(std::max(1, options.threads)),
          ioc(threads),
          context(std::make_shared<ServerContext>(std::move(options), std::move(api))),
          acceptor(asio::make_strand(ioc)),
          retry(acceptor.get_executor()) {}

    void Accept() {
        acceptor.async_accept(
            asio::make_strand(ioc),
            [this](boost::system::error_code ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
    }

    void OnAccept(boost::system::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open()) return;
        if (ec) {
            retry.expires_after(kAcceptRetry);
            retry.async_wait([this](boost::system::error_code waitError) {
                if (!waitError && acceptor.is_open()) Accept();
            });
            return;
        }
        auto connection = std::make_shared<Connection>(std::move(socket), context);
        // Refused (full or stopping): the only owner goes out of scope here and the socket closes.
        if (context->connections.Add(connection)) connection->Start();
        Accept();
    }

    const int threads;
    asio::io_context ioc;
    std::shared_ptr<ServerContext> context;
    tcp::acceptor acceptor;
    asio::steady_timer retry;
    uint16_t port = 0;
    // Stop() calls from other threads still inside the server's objects: Run() returns only after them,
    // so that a caller may destroy the server as soon as Run() has returned.
    std::mutex stopsMutex;
    std::condition_variable stopsDone;
    int stopsUnderWay = 0;
};

HttpServer::HttpServer(HttpServerOptions options, HttpHandler api)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(api))) {}

HttpServer::~HttpServer() {
    Stop();
}

bool HttpServer::Listen(std::string& error) {
    const HttpServerOptions& options = impl_->context->options;
    std::string where = EndpointText(options.bind, options.port);
    if (impl_->acceptor.is_open()) {
        error = "already listening on " + where;
        return false;
    }
    boost::system::error_code ec;
    tcp::resolver resolver(impl_->ioc);
    auto results = resolver.resolve(options.bind, std::to_string(options.port),
                                    tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || results.empty()) {
        error = "cannot listen on " + where + ": the address does not resolve (" + ec.message() + ")";
        return false;
    }
    tcp::endpoint endpoint = results.begin()->endpoint();
    auto fail = [&](const char* step) {
        error = "cannot listen on " + where + ": " + step + " failed: " + ec.message();
        boost::system::error_code ignored;
        impl_->acceptor.close(ignored);
        return false;
    };
    if (impl_->acceptor.open(endpoint.protocol(), ec)) return fail("open");
    // Lets a restarted server take its port while the old one's connections sit in TIME_WAIT; a port that
    // another program listens on still fails to bind.
    if (impl_->acceptor.set_option(tcp::acceptor::reuse_address(true), ec)) return fail("setsockopt");
    if (impl_->acceptor.bind(endpoint, ec)) return fail("bind");
    if (impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec)) return fail("listen");
    impl_->port = impl_->acceptor.local_endpoint(ec).port();
    if (ec) return fail("getsockname");
    impl_->Accept();
    return true;
}

uint16_t HttpServer::Port() const {
    return impl_->port;
}

void HttpServer::Run() {
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(impl_->threads - 1));
    for (int i = 1; i < impl_->threads; ++i) pool.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (std::thread& thread : pool) thread.join();
    std::unique_lock lock(impl_->stopsMutex);
    impl_->stopsDone.wait(lock, [this] { return impl_->stopsUnderWay == 0; });
}

// A stop from another thread (the signal's) may release the last hold on a connection after the server's
// threads have finished: Run() waits for it, so the server is not destroyed under it.
void HttpServer::Stop() {
    {
        std::lock_guard lock(impl_->stopsMutex);
        ++impl_->stopsUnderWay;
    }
    asio::post(impl_->acceptor.get_executor(), [impl = impl_.get()] {
        boost::system::error_code ignored;
        impl->acceptor.close(ignored);
        impl->retry.cancel();
    });
    for (const std::shared_ptr<Connection>& connection : impl_->context->connections.Stop()) {
        connection->Shutdown();
    }
    std::lock_guard lock(impl_->stopsMutex);
    --impl_->stopsUnderWay;
    impl_->stopsDone.notify_all();
}

}  // namespace tess::server
