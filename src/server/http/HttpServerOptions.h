#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/http/AccessLogEntry.h"

namespace tess::server {

struct HttpServerOptions {
    std::string bind = "127.0.0.1";
    uint16_t port = 8090;                          // 0 picks a free port
    int threads = 4;                               // I/O threads; handlers run on them and may block
    size_t maxBodyBytes = 8 << 20;                 // larger: 413 and the connection closed
    size_t maxHeaderBytes = 16 << 10;              // larger: 400 and the connection closed
    std::chrono::milliseconds readTimeout{30000};  // for a request to arrive, or an answer to move on
    std::chrono::milliseconds idleTimeout{60000};  // for a keep-alive connection's next request
    size_t maxConnections = 10000;                 // beyond: accepted and closed at once
    std::optional<std::filesystem::path> siteDir;  // static files at / (the web game)
    // Origins of web pages served elsewhere that may call the API ("https://host[:port]", exactly as a
    // browser sends Origin); none by default. The API's tokens are bearer tokens, never cookies.
    std::vector<std::string> allowedOrigins;
    std::function<void(const AccessLogEntry&)> accessLog;  // one call per answered request
};

}  // namespace tess::server
