#pragma once

#include <string_view>

#include "protocol/Errors.h"
#include "server/http/HttpResponse.h"

namespace tess::server {

// The protocol's JSON error answer, with the status of its code.
HttpResponse ErrorResponse(const protocol::ErrorCode& code, std::string_view message);

}  // namespace tess::server
