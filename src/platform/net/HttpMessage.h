#pragma once

#include <map>
#include <string>
#include <vector>

namespace tess {

// One HTTP request as the game's clients send it.
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    double connectTimeoutSeconds = 5;
    double timeoutSeconds = 15;  // the whole exchange, connecting included
};

// Why no answer came. A server that answered with an error status is not a fault here: status says it.
enum class HttpFault {
    None,
    Unreachable,       // no connection could be made (refused, no route, unknown host)
    Timeout,           // connecting or the whole exchange took longer than allowed
    ConnectionClosed,  // the server closed the connection before a whole answer came
    Other,
};

struct HttpResponse {
    long status = 0;                             // 0 when there was no answer
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
    HttpFault fault = HttpFault::None;
    std::string error;  // what went wrong, for logs; empty with an answer

    bool Answered() const { return fault == HttpFault::None && status != 0; }
};

const char* FaultName(HttpFault fault);

}  // namespace tess
