#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tess::protocol {

// A refusal's body: {"error": {"code": C, "message": M}}, C one of the codes in Errors.h.
struct ErrorAnswer {
    std::string code;
    std::string message;
};

void to_json(nlohmann::json& j, const ErrorAnswer& e);
void from_json(const nlohmann::json& j, ErrorAnswer& e);

}  // namespace tess::protocol
