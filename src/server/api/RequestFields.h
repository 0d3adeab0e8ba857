#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/http/HttpRequest.h"

namespace tess::server {

// What the API reads from a request, each read checked: a body that is not a JSON object, a field that
// is missing, of another type or too long, is a ServiceError with the code the player is told.
class RequestFields {
public:
    // The body as a JSON object; an empty body is an empty object.
    static nlohmann::json Body(const HttpRequest& request);
    static std::string Text(const nlohmann::json& body, const char* key, size_t maxBytes);
    static int64_t Integer(const nlohmann::json& body, const char* key);
    // A positive decimal id (a path segment or a query value); null for anything else.
    static std::optional<int64_t> Id(const std::string& text);
    // The token of "Authorization: Bearer <token>"; "" when there is none.
    static std::string BearerToken(const HttpRequest& request);
    // "/v1/a/b/c" as {"a", "b", "c"}.
    static std::vector<std::string> Segments(const std::string& path);
};

}  // namespace tess::server
