/*
 * Turns raw request text into checked values: bad bodies and fields throw ServiceError, while a
 * bad id or an absent token comes back empty for the caller to judge.
 */
#include "server/api/RequestFields.h"

#include <charconv>

#include "server/tournament/ServiceError.h"

namespace tess::server {

using namespace protocol::errors;
using nlohmann::json;

json RequestFields::Body(const HttpRequest& request) {
    if (request.body.empty()) return json::object();
    // With exceptions off, a parse failure yields a discarded value, which must be tested before
    // its type.
    auto j = json::parse(request.body, nullptr, false);
    if (j.is_discarded()) throw ServiceError(MalformedJson, "the body is not valid JSON");
    if (!j.is_object()) throw ServiceError(MalformedJson, "the body is not a JSON object");
    return j;
}

std::string RequestFields::Text(const json& body, const char* key, size_t maxBytes) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        throw ServiceError(InvalidField, std::string(key) + " is a required string");
    const auto& s = it->get_ref<const std::string&>();
    // Counts bytes, not characters; an empty string passes.
    if (s.size() > maxBytes) throw ServiceError(InvalidField, std::string(key) + " is too long");
    return s;
}

int64_t RequestFields::Integer(const json& body, const char* key) {
    auto it = body.find(key);
    // 3.0 parses as a float, so it is refused too.
    if (it == body.end() || !it->is_number_integer())
        throw ServiceError(InvalidField, std::string(key) + " is a required integer");
    return it->get<int64_t>();
}

std::optional<int64_t> RequestFields::Id(const std::string& text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Parsing stops at the first non-digit, so the end check refuses "12x"; overflow sets ec, and
    // "0" fails the last test.
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return std::nullopt;
    return v;
}

std::string RequestFields::BearerToken(const HttpRequest& request) {
    const std::string h = request.Header("Authorization");
    // The prefix is 7 characters, so a scheme with nothing after it gives no token.
    if (h.size() > 7 && (h.rfind("Bearer ", 0) == 0 || h.rfind("bearer ", 0) == 0)) return h.substr(7);
    return {};
}

std::vector<std::string> RequestFields::Segments(const std::string& path) {
    std::vector<std::string> out;
    size_t i = 4;  // after "/v1/"
    // Inner empty segments stay and trailing ones go: "/v1/a//b/" gives {"a", "", "b"}, "/v1/a//"
    // gives {"a"}.
    while (i < path.size()) {
        const size_t j = path.find('/', i);
        out.push_back(path.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

}  // namespace tess::server
