#pragma once

#include <cstdint>

#include <boost/beast/core/file.hpp>

#include "server/http/HttpResponse.h"

namespace tess::server {

// An answer on its way to the connection: the status and headers in `response`, and the body either in
// `response.body` or, for a site file, read from `file` as it is sent.
struct Reply {
    HttpResponse response;
    boost::beast::file file;
    std::uint64_t fileSize = 0;

    bool HasFile() const { return file.is_open(); }
};

}  // namespace tess::server
