#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tess::server {

// One request as the API sees it: decoded, its body read in full.
struct HttpRequest {
    std::string method;                        // "GET", "POST", ...
    std::string path;                          // percent-decoded path without the query
    std::map<std::string, std::string> query;  // decoded query parameters (the first of repeated names)
    std::string body;
    std::string remoteAddress;                                 // the peer's IP address as text
    std::vector<std::pair<std::string, std::string>> headers;  // as received, in order

    // The value of a header, names compared case-insensitively; repeated headers joined by ", " as
    // HTTP allows for list-valued fields; "" when absent.
    std::string Header(std::string_view name) const;
};

}  // namespace tess::server
