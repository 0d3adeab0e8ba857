#include "app/ServerAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <memory>

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

namespace tess {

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

#ifdef __EMSCRIPTEN__
std::string ServerAddress::Check(const std::string&) {
    return "the page talks to the server it came from";
}
#else
std::string ServerAddress::Check(const std::string& url) {
    // libcurl's own parser: the address is read exactly as the requests will read it.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return "not a URL (http://127.0.0.1:8090 or https://host)";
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
