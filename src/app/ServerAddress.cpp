/*
 * Decides which tournament server may be used, by two routes that share the loopback test. Check
 * judges an address with libcurl's parser and answers with a reason or nothing. ForPage reduces
 * both the page's origin and the given address to one normal form with ParseOrigin, so that plain
 * string comparison tells whether they are the same server. In a browser build Check refuses every
 * address.
 */
#include "app/ServerAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

namespace tess {

// Works on the text alone and looks no name up, so a host name other than localhost is never
// loopback, whatever it resolves to.
bool ServerAddress::IsLoopback(const std::string& given) {
    std::string host = given;
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

namespace {

struct Origin {
    std::string scheme, host, origin;
};

// scheme://host[:port] with at most a "/" after it, as a browser writes its origin (the default port
// left out, scheme and host in lower case); nothing for anything else.
std::optional<Origin> ParseOrigin(const std::string& url) {
    const size_t sep = url.find("://");
    if (sep == std::string::npos) return std::nullopt;
    Origin o;
    o.scheme = url.substr(0, sep);
    std::transform(o.scheme.begin(), o.scheme.end(), o.scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (o.scheme != "http" && o.scheme != "https") return std::nullopt;
    std::string rest = url.substr(sep + 3);
    const size_t end = rest.find_first_of("/?#");
    // Whatever follows the authority must be exactly one slash; a longer path, a query or a
    // fragment is refused.
    if (end != std::string::npos && rest.substr(end) != "/") return std::nullopt;
    std::string authority = rest.substr(0, end);
    // An @ would put a user name before the real host, and browsers read a backslash as a slash,
    // so such text is refused rather than interpreted.
    if (authority.empty() || authority.find_first_of("@\\ \t%") != std::string::npos) return std::nullopt;
    std::transform(authority.begin(), authority.end(), authority.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::string port;
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    // A colon inside brackets belongs to an IPv6 address. In [::1]:8090 the last colon follows the
    // bracket and starts the port; in [::1] it does not, so the whole text is the host.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        port = authority.substr(colon + 1);
        o.host = authority.substr(0, colon);
        // At most five digits reach stol, which therefore cannot overflow or throw.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const long n = std::stol(port);
        if (n < 1 || n > 65535) return std::nullopt;
        // Writing the number back drops leading zeros: 0443 becomes 443, which for https is then
        // left out as the default.
        port = std::to_string(n);
        if ((o.scheme == "http" && n == 80) || (o.scheme == "https" && n == 443)) port.clear();
    } else {
        o.host = authority;
    }
    if (o.host.empty() || (o.host.front() == '[') != (o.host.back() == ']')) return std::nullopt;
    o.origin = o.scheme + "://" + o.host + (port.empty() ? "" : ":" + port);
    return o;
}

}  // namespace

std::string ServerAddress::ForPage(const std::string& pageOrigin, const std::string& given,
                                   std::string& why) {
    const auto server = ParseOrigin(given);
    if (!server) {
        why = "not a server's address (https://host[:port], nothing after it)";
        return {};
    }
    const auto page = ParseOrigin(pageOrigin);
    // A page origin that does not parse matches nothing, which leaves only loopback servers open
    // to it.
    if ((page && server->origin == page->origin) || IsLoopback(server->host)) return server->origin;
    if (page && page->scheme == "https" && server->scheme == "https") return server->origin;
    why = page && page->scheme == "https"
              ? "an https page sends the player's token over https only"
              : "a page served over plain http plays only on its own server or on this machine's";
    return {};
}

#ifdef __EMSCRIPTEN__
std::string ServerAddress::Check(const std::string&) {
    return "the page talks to the server it came from";
}
#else
std::string ServerAddress::Check(const std::string& url) {
    // libcurl's own parser: the address is read exactly as the requests will read it.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    // With no flags set libcurl does not guess a scheme, so a bare host name fails here.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return "not a URL (http://127.0.0.1:8090 or https://host)";
    // A part the URL lacks makes curl_url_get fail and comes out as an empty string. The text
    // libcurl hands over is copied, then released with curl_free.
    auto part = [&](CURLUPart which) {
        char* value = nullptr;
        std::string out;
        if (curl_url_get(parsed.get(), which, &value, 0) == CURLUE_OK && value) out = value;
        curl_free(value);
        return out;
    };
    const std::string scheme = part(CURLUPART_SCHEME);
    const std::string host = part(CURLUPART_HOST);
    if (scheme != "http" && scheme != "https") return "only http and https are spoken";
    if (host.empty()) return "names no host";
    if (!part(CURLUPART_USER).empty()) return "must not carry a user name or password";
    const std::string path = part(CURLUPART_PATH);
    // libcurl reports the path as a slash even when the URL has none, so both forms pass.
    if (!path.empty() && path != "/") return "must name the server only, without a path";
    if (!part(CURLUPART_QUERY).empty() || !part(CURLUPART_FRAGMENT).empty())
        return "must name the server only";
    if (scheme == "http" && !IsLoopback(host))
        return "plain http is only for this machine (127.0.0.1, ::1, localhost): use https, the token must "
               "not "
               "cross a network in the clear";
    return {};
}
#endif

}  // namespace tess
