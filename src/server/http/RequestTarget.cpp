/*
 * Turns the raw target of a request line into a decoded path and a query map. The target is
 * reduced to origin form, cut at the first "?", then at "&" and "=", and only the pieces are
 * percent-decoded, so an escaped delimiter stays data. One piece that fails to decode rejects the
 * whole target.
 */
#include "server/http/RequestTarget.h"

namespace tess::server {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must be there: "a%4" has size 3 and its "%" at 1, so 1 + 2 >= 3 refuses
            // it, while "%41" passes and gives "A".
            if (i + 2 >= text.size()) return std::nullopt;
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            c = ' ';
        }
        // Tested after decoding, so it catches a raw NUL and "%00" alike.
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

// "http://host:port/p?q" -> "/p?q"; an authority with no path means "/".
std::optional<std::string_view> OriginForm(std::string_view target) {
    if (target.starts_with('/')) return target;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (target.size() < scheme.size()) continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size(); ++i) {
            char c = target[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i]) same = false;
        }
        if (!same) continue;
        std::string_view rest = target.substr(scheme.size());
        size_t slash = rest.find_first_of("/?");
        if (slash == std::string_view::npos) return std::string_view("/");
        if (rest[slash] == '?') return std::nullopt;
        return rest.substr(slash);
    }
    return std::nullopt;
}

}  // namespace

std::optional<RequestTarget> ParseRequestTarget(std::string_view target) {
    std::optional<std::string_view> origin = OriginForm(target);
    if (!origin) return std::nullopt;
    std::string_view rawPath = *origin;
    std::string_view rawQuery;
    if (size_t mark = rawPath.find('?'); mark != std::string_view::npos) {
        rawQuery = rawPath.substr(mark + 1);
        rawPath = rawPath.substr(0, mark);
    }
    RequestTarget result;
    // Here "+" stays a plus, and "%2F" becomes an ordinary "/", so "/a%2Fb" and "/a/b" give the
    // same path.
    std::optional<std::string> path = Decode(rawPath, false);
    if (!path) return std::nullopt;
    result.path = std::move(*path);
    while (!rawQuery.empty()) {
        size_t amp = rawQuery.find('&');
        std::string_view pair = rawQuery.substr(0, amp);
        rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
        if (pair.empty()) continue;
        // The first "=" splits: "a=b=c" gives "a" and "b=c". Without one, the whole pair is the
        // name and the value is empty.
        size_t eq = pair.find('=');
        std::optional<std::string> key = Decode(pair.substr(0, eq), true);
        std::optional<std::string> value =
            Decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        if (!key || !value) return std::nullopt;
        result.query.emplace(std::move(*key), std::move(*value));  // keeps the first of a repeated name
    }
    return result;
}

}  // namespace tess::server
