/*
 * Finds a request header by walking the received list in order and joining the matches.
 */
#include "server/http/HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace tess::server {

namespace {
bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}
}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
    std::string value;
    bool found = false;
    for (const auto& [key, text] : headers) {
        if (!SameName(key, name)) continue;
        // The flag decides, not an empty value: a first header with empty text and a second with
        // "a" give ", a".
        if (found) value += ", ";
        value += text;
        found = true;
    }
    return value;
}

}  // namespace tess::server
