#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "server/http/HttpHandler.h"
#include "server/http/Reply.h"
#include "server/http/StaticSite.h"

namespace tess::server {

// Decides who answers a request: the API for /v1 and below, the site folder for other GET and HEAD
// requests, a JSON 404 or 405 otherwise. A page of one of `allowedOrigins` may call the API from
// elsewhere (CORS): its preflight is answered here, and the API's answers to it say it may read them.
class Router {
public:
    Router(HttpHandler api, const std::optional<std::filesystem::path>& siteDir,
           std::vector<std::string> allowedOrigins = {});

    static bool IsApiPath(std::string_view path);

    // Never throws: the handler's exceptions become a 500 that tells the client nothing.
    Reply Route(const HttpRequest& request) const;

private:
    Reply Api(const HttpRequest& request) const;
    Reply Site(const HttpRequest& request) const;

    bool AllowedOrigin(const HttpRequest& request) const;

    HttpHandler api_;
    std::optional<StaticSite> site_;
    std::vector<std::string> allowedOrigins_;
};

}  // namespace tess::server
