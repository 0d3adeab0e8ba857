#pragma once

#include "server/http/AccessLogEntry.h"
#include "server/http/ConnectionRegistry.h"
#include "server/http/HttpServerOptions.h"
#include "server/http/Router.h"

namespace tess::server {

// What every connection of one server shares; the connections own it together with the server, so it
// outlives the last of them whatever order things end in.
struct ServerContext {
    ServerContext(HttpServerOptions serverOptions, HttpHandler api)
        : options(std::move(serverOptions)),
          router(std::move(api), options.siteDir, options.allowedOrigins),
          connections(options.maxConnections) {}

    // A failing log sink must not cost the client its answer.
    void Log(const AccessLogEntry& entry) const;

    const HttpServerOptions options;
    const Router router;
    ConnectionRegistry connections;
};

}  // namespace tess::server
