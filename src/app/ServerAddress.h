#pragma once

#include <string>

namespace tess {

// The address of a tournament server as the command line gives it. The player's token travels with
// every request, so it must not cross a network in the clear: plain http is for this machine only.
class ServerAddress {
public:
    // Empty when the address may be used; otherwise why not, in a few words.
    static std::string Check(const std::string& url);
    // The server a browser page plays on, from its `server` address parameter: the page's own origin,
    // this machine's (loopback), or, for a page that came over https, any https server. The origin to
    // use ("https://host[:port]"), or empty with why set. `pageOrigin` is location.origin.
    static std::string ForPage(const std::string& pageOrigin, const std::string& given, std::string& why);
    // 127.0.0.0/8, ::1 or localhost (the host as a URL gives it: an IPv6 address in brackets or not).
    static bool IsLoopback(const std::string& host);
};

}  // namespace tess
