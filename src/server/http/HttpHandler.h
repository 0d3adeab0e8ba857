#pragma once

#include <functional>

#include "server/http/HttpRequest.h"
#include "server/http/HttpResponse.h"

namespace tess::server {

// Answers the requests under /v1. It runs on the I/O threads, on several at once, and may block (database
// calls); an exception it throws becomes a 500.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

}  // namespace tess::server
