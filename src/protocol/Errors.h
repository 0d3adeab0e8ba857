/*
 * Ties each refusal's code text to its HTTP status and builds the JSON body that carries the code.
 * Several codes share one status, so a client has to read the code to tell them apart: both
 * name_taken and ticket_used arrive as 409.
 */
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tess::protocol {

// Every refused request answers {"error": {"code": C, "message": M}} with the status of its code.
struct ErrorCode {
    // A view that owns nothing; the constants below point at string literals, which live as long
    // as the program.
    std::string_view code;
    int status;
};

namespace errors {
inline constexpr ErrorCode BadRequest{"bad_request", 400};
inline constexpr ErrorCode MalformedJson{"malformed_json", 400};
inline constexpr ErrorCode InvalidField{"invalid_field", 400};
inline constexpr ErrorCode Unauthorized{"unauthorized", 401};
inline constexpr ErrorCode Forbidden{"forbidden", 403};
inline constexpr ErrorCode NotFound{"not_found", 404};
inline constexpr ErrorCode MethodNotAllowed{"method_not_allowed", 405};
inline constexpr ErrorCode Conflict{"conflict", 409};
inline constexpr ErrorCode NameTaken{"name_taken", 409};
inline constexpr ErrorCode InsufficientFunds{"insufficient_funds", 409};
inline constexpr ErrorCode NotOpen{"tournament_not_open", 409};
inline constexpr ErrorCode AttemptsUsed{"attempts_used", 409};
inline constexpr ErrorCode WrongState{"wrong_state", 409};
inline constexpr ErrorCode TicketUsed{"ticket_used", 409};
inline constexpr ErrorCode DeadlinePassed{"deadline_passed", 409};
inline constexpr ErrorCode DuplicateLog{"duplicate_log", 409};
inline constexpr ErrorCode TooLarge{"too_large", 413};
inline constexpr ErrorCode LogTooLarge{"log_too_large", 413};
inline constexpr ErrorCode RateLimited{"rate_limited", 429};
inline constexpr ErrorCode Internal{"internal", 500};
inline constexpr ErrorCode Unavailable{"unavailable", 503};
}  // namespace errors

inline nlohmann::json ErrorBody(std::string_view code, std::string_view message) {
    // nlohmann reads a braced list of string-first pairs as an object, which gives the nested
    // shape. The status is not part of the body, so the caller must send it separately.
    return {{"error", {{"code", code}, {"message", message}}}};
}

}  // namespace tess::protocol
