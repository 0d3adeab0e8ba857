#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/http/HttpHandler.h"
#include "server/http/HttpServerOptions.h"

namespace tess::server {

// HTTP/1.1 on Asio: every connection is a chain of asynchronous operations, so an idle keep-alive
// connection holds a socket and a buffer but no thread. Paths under /v1 go to the handler, other GET and
// HEAD requests to the site folder.
class HttpServer {
public:
    HttpServer(HttpServerOptions options, HttpHandler api);
    ~HttpServer();  // after Run() has returned (or was never called)
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool Listen(std::string& error);  // binds and listens; false with the reason
    uint16_t Port() const;            // the bound port
    void Run();                       // serves on options.threads threads until Stop(); returns after
    // Any thread, any time: stops accepting, closes idle connections at once and the others after the
    // answer they are working on.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tess::server
