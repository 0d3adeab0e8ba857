/*
 * Vets a handler's answer before it is sent, testing the status, the content type and then each
 * extra header, and stopping at the first breach.
 */
#include "server/http/ResponseCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace tess::server {

namespace {

bool TokenChar(unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Bytes from 0x80 up pass, which needs the unsigned parameter: as negative chars they would fail
// the 0x20 test.
bool FieldValueChar(unsigned char c) {
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

bool ServerOwned(std::string_view name) {
    static constexpr std::array<std::string_view, 5> kOwned{
        "content-length", "transfer-encoding", "connection", "content-type", "x-content-type-options"};
    // The table is in lower case, so only the handler's name is folded.
    return std::ranges::any_of(kOwned, [name](std::string_view owned) {
        return std::ranges::equal(owned, name, [](char a, unsigned char b) { return a == std::tolower(b); });
    });
}

}  // namespace

bool Sendable(const HttpResponse& response) {
    if (response.status < 200 || response.status > 599) return false;
    if (!std::ranges::all_of(response.contentType, FieldValueChar)) return false;
    for (const auto& [name, value] : response.headers) {
        // An empty name needs its own test, since all_of is true for an empty range.
        if (name.empty() || !std::ranges::all_of(name, TokenChar) || ServerOwned(name)) return false;
        if (!std::ranges::all_of(value, FieldValueChar)) return false;
    }
    return true;
}

}  // namespace tess::server
