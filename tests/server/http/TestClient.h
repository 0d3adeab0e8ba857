#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace tess::server::test {

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

// One keep-alive connection to a local server with blocking calls, each bounded by a timeout so that a
// server that never answers fails the test instead of hanging it. Failures throw.
// The code of a JSON error answer; "" for any other body.
std::string ErrorCodeOf(const Response& response);

class TestClient {
public:
    static constexpr std::chrono::seconds kTimeout{5};

    explicit TestClient(uint16_t port);

    static Request MakeRequest(boost::beast::http::verb method, std::string target, std::string body = "");

    void Send(Request request);  // sets Content-Length (or keeps chunked) from the body
    void SendRaw(std::string_view bytes);
    Response Receive(bool forHead = false);
    Response Exchange(Request request);
    // Bytes of the last response as read off the wire: its header and body.
    size_t LastResponseBytes() const { return lastResponseBytes_; }
    // Whether the server ends the connection (EOF or reset) within the timeout without sending more.
    bool ServerCloses();

private:
    template <class Operation>
    boost::system::error_code Await(Operation operation);

    boost::asio::io_context ioc_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    size_t lastResponseBytes_ = 0;
    size_t transferred_ = 0;
};

}  // namespace tess::server::test
