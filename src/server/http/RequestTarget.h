#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tess::server {

// A request line's target, decoded.
struct RequestTarget {
    std::string path;
    std::map<std::string, std::string> query;
};

// Origin form ("/a%20b?x=1") or absolute form ("http://host/a?x=1"); "+" is a space in the query only.
// nullopt for anything else, a bad escape, or a NUL anywhere (no file name or database text holds one).
std::optional<RequestTarget> ParseRequestTarget(std::string_view target);

}  // namespace tess::server
