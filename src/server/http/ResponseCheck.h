#pragma once

#include "server/http/HttpResponse.h"

namespace tess::server {

// Whether a handler's answer can go on the wire as it is: a final status, header lines that cannot split
// or forge others, and none of the headers the server writes itself.
bool Sendable(const HttpResponse& response);

}  // namespace tess::server
