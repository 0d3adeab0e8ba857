// Request bodies as the API reads them (the JSON object, its fields, display names, ids) and answers
// as the game decodes them: every outcome is a value or a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/Decode.h"
#include "protocol/ErrorAnswer.h"
#include "protocol/Matches.h"
#include "protocol/Players.h"
#include "protocol/Tournaments.h"
#include "server/api/RequestFields.h"
#include "server/tournament/DisplayName.h"
#include "server/tournament/ServiceError.h"

namespace {

using namespace tess;
using namespace tess::server;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Name(const std::string& name) {
    if (DisplayName::Problem(name)) return;
    // A name that is shown is 1 to 24 characters (at most 4 bytes each) with no ASCII control in it.
    Check(!name.empty() && name.size() <= 4 * DisplayName::MaxCharacters);
    for (unsigned char c : name) Check(c >= 0x20 && c != 0x7f);
    Check(name.front() != ' ' && name.back() != ' ' && name.find("  ") == std::string::npos);
}

template <class Message>
void Decode(const nlohmann::json& j) {
    (void)protocol::Decode<Message>(j);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Name(text);
    if (const auto id = RequestFields::Id(text)) Check(*id > 0);
    (void)RequestFields::Segments("/v1/" + text);

    HttpRequest request;
    request.body = text;
    try {
        const auto body = RequestFields::Body(request);
        Check(body.is_object());
        for (const char* key : {"name", "password", "clientKey", "ticket", "log"}) {
            try {
                const auto value = RequestFields::Text(body, key, 200);
                Check(value.size() <= 200);
                if (std::string(key) == "name") Name(value);
            } catch (const ServiceError&) {
            }
        }
        try {
            (void)RequestFields::Integer(body, "score");
        } catch (const ServiceError&) {
        }
        Decode<protocol::GuestRequest>(body);
        Decode<protocol::SignInRequest>(body);
        Decode<protocol::JoinRequest>(body);
        Decode<protocol::ScoreReport>(body);
        Decode<protocol::SubmitRequest>(body);
        Decode<protocol::SessionAnswer>(body);
        Decode<protocol::MeAnswer>(body);
        Decode<protocol::Ticket>(body);
        Decode<protocol::MatchResult>(body);
        Decode<protocol::Tournament>(body);
        Decode<protocol::TournamentList>(body);
        Decode<protocol::Leaderboard>(body);
        Decode<protocol::ErrorAnswer>(body);
    } catch (const ServiceError&) {
    }
    return 0;
}
