/*
 * Converts a refusal to and from its nested JSON body; reading requires the code, while a missing
 * message becomes empty.
 */
#include "protocol/ErrorAnswer.h"

namespace tess::protocol {

void to_json(nlohmann::json& j, const ErrorAnswer& e) {
    j = {{"error", {{"code", e.code}, {"message", e.message}}}};
}

void from_json(const nlohmann::json& j, ErrorAnswer& e) {
    const auto& inner = j.at("error");
    inner.at("code").get_to(e.code);
    e.message = inner.value("message", "");
}

}  // namespace tess::protocol
