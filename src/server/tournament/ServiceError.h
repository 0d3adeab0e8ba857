#pragma once

#include <stdexcept>
#include <string>

#include "protocol/Errors.h"

namespace tess::server {

// A request refused for a reason the caller is told: the code picks the status.
class ServiceError : public std::runtime_error {
public:
    ServiceError(protocol::ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    protocol::ErrorCode Code() const { return code_; }

private:
    protocol::ErrorCode code_;
};

}  // namespace tess::server
