#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tess::server {

// What a handler answers. The server adds Content-Length, Connection and X-Content-Type-Options itself:
// a handler that sets those, Content-Type or Transfer-Encoding in `headers`, gives a header line that
// cannot be sent (CR, LF or NUL in it) or a status outside 200..599 gets a 500 instead.
struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // extra headers
};

}  // namespace tess::server
