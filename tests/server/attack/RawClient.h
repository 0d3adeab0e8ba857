#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess::test {

// One TCP connection to a local server from a chosen loopback address (127.0.0.x), speaking bytes, so
// that a test can send what no HTTP library would and can stand for many clients on one machine.
class RawClient {
public:
    RawClient(int port, const std::string& source = "127.0.0.1");
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    struct Answer {
        int status = 0;
        std::string head;  // status line and header fields
        std::string body;
        nlohmann::json json;  // discarded when the body is not JSON
        std::string Header(std::string_view name) const;
        std::string Code() const;  // the error code of a JSON refusal; "" otherwise
    };
    // False once the server has closed the connection.
    bool Send(std::string_view bytes);
    // The next answer; null when the connection closes or nothing complete arrives within `timeout`.
    std::optional<Answer> Receive(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    std::optional<Answer> Exchange(std::string_view request) {
        return Send(request) ? Receive() : std::nullopt;
    }
    // Whether the server ends the connection within `timeout`; whatever else it sends is counted in
    // `extraBytes` (an answer after a refusal would be a second, smuggled one).
    bool ClosedWithin(std::chrono::milliseconds timeout, size_t* extraBytes = nullptr);

    // A request's bytes, with Host, Content-Length and (when a token is given) Authorization.
    static std::string Request(const std::string& method, const std::string& target,
                               const std::string& body = {}, const std::string& token = {},
                               const std::vector<std::string>& headers = {});

private:
    bool Fill(std::chrono::steady_clock::time_point until);

    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

}  // namespace tess::test
