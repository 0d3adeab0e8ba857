#pragma once

#include <cstddef>
#include <string>

namespace tess::server {

// One answered request. Only the path: query strings and headers can hold tokens.
struct AccessLogEntry {
    std::string method, path, remoteAddress;
    int status;
    size_t bytesOut;      // header and body as written
    double milliseconds;  // from the request's first byte to its answer's last
};

}  // namespace tess::server
