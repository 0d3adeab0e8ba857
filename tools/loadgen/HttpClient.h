#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/verb.hpp>

namespace tess::loadgen {

// One simulated player's keep-alive HTTP/1.1 connection to a server on loopback. Every request has a
// time limit; a request that fails drops the connection and the next one opens a new connection.
class HttpClient {
public:
    struct Answer {
        int status = 0;  // 0: no answer (the error says why)
        std::string body;
        std::string error;  // "connect", "timeout", "reset"... when status is 0
        int retryAfterSeconds = 0;
    };

    HttpClient(std::string host, uint16_t port, std::chrono::milliseconds timeout);
    Answer Request(boost::beast::http::verb method, const std::string& target, const std::string& body,
                   const std::string& token);
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

private:
    bool Connect(std::string& error);

    std::string host_;
    uint16_t port_;
    std::chrono::milliseconds timeout_;
    boost::asio::io_context io_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    bool connected_ = false;
};

}  // namespace tess::loadgen
