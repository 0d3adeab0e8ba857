/*
 * Builds a JSON error answer: the code sets the status, and the content type keeps HttpResponse's
 * default.
 */
#include "server/http/ErrorResponse.h"

namespace tess::server {

HttpResponse ErrorResponse(const protocol::ErrorCode& code, std::string_view message) {
    HttpResponse response;
    response.status = code.status;
    response.body = protocol::ErrorBody(code.code, message).dump();
    return response;
}

}  // namespace tess::server
