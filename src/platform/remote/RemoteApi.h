#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"
#include "platform/remote/ApiFault.h"
#include "protocol/Decode.h"

namespace tess {

// The tournament server's API over an HttpClient: JSON in, typed answers out, the player's token on every
// request. The token is never logged or put in a URL.
class RemoteApi {
public:
    struct Timeouts {
        double connectSeconds = 5;
        double requestSeconds = 15;
        double submitSeconds = 45;  // a whole input log goes up
    };

    RemoteApi(HttpClient& client, std::string baseUrl, Timeouts timeouts);

    void SetToken(std::string token) { token_ = std::move(token); }
    const std::string& Token() const { return token_; }
    bool HasToken() const { return !token_.empty(); }

    // Sends the request; `done` gets the decoded answer, or a fault (exactly one of the two), inside the
    // client's Poll.
    template <class Answer>
    HttpClient::RequestId Call(const std::string& method, const std::string& path, const nlohmann::json& body,
                               std::function<void(std::optional<Answer>, const ApiFault*)> done,
                               bool longRequest = false) {
        return Raw(
            method, path, body, longRequest,
            [done = std::move(done)](long status, const nlohmann::json& answer, const ApiFault* fault) {
                if (fault) return done(std::nullopt, fault);
                auto decoded = protocol::Decode<Answer>(answer);
                if (!decoded) {
                    const ApiFault bad = ApiFault::BadShape(status);
                    return done(std::nullopt, &bad);
                }
                done(std::move(decoded), nullptr);
            });
    }

    using RawDone = std::function<void(long status, const nlohmann::json& answer, const ApiFault* fault)>;
    // A 2xx answer's JSON (null when there is no body), or the fault.
    HttpClient::RequestId Raw(const std::string& method, const std::string& path, const nlohmann::json& body,
                              bool longRequest, RawDone done);
    void Cancel(HttpClient::RequestId id) { client_.Cancel(id); }

private:
    HttpClient& client_;
    std::string baseUrl_;
    Timeouts timeouts_;
    std::string token_;
};

}  // namespace tess
