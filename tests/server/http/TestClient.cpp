/*
 * Wraps Beast's asynchronous calls into blocking ones for tests that hold one connection to a
 * local server. Network operations go through Await, which starts one, runs the io_context until
 * it has finished and returns its error code; most callers throw on an error, while ServerCloses
 * takes it as the answer. The read buffer lives as long as the client, because a read may already
 * take in the start of the next response.
 */
#include "TestClient.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/system/system_error.hpp>
#include <nlohmann/json.hpp>

namespace tess::server::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {
void ThrowIf(boost::system::error_code ec, const char* what) {
    if (ec) throw boost::system::system_error(ec, what);
}
}  // namespace

// Parsing with exceptions off yields a non-object for bad JSON, which falls through to "".
// {"error":{"code":"not_found"}} gives not_found; {"error":"x"} gives "".
std::string ErrorCodeOf(const Response& response) {
    nlohmann::json body = nlohmann::json::parse(response.body(), nullptr, false);
    const nlohmann::json* code = body.is_object() && body.contains("error") && body["error"].is_object() &&
                                         body["error"].contains("code")
                                     ? &body["error"]["code"]
                                     : nullptr;
    return code && code->is_string() ? code->get<std::string>() : "";
}

template <class Operation>
boost::system::error_code TestClient::Await(Operation operation) {
    boost::system::error_code result = asio::error::would_block;
    // The deadline applies to operations started after it is set, so this must precede the call
    // below.
    stream_.expires_after(kTimeout);
    operation([this, &result](boost::system::error_code ec, size_t bytes) {
        result = ec;
        transferred_ = bytes;
    });
    // Once run() has returned for lack of work the context counts as stopped, and without a
    // restart the next run() would return at once. The handler's reference to result stays valid
    // because run() ends only after the handler.
    ioc_.restart();
    ioc_.run();
    return result;
}

TestClient::TestClient(uint16_t port) : stream_(ioc_) {
    asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), port);
    ThrowIf(Await([&](auto done) {
                stream_.async_connect(server, [done](boost::system::error_code ec) { done(ec, 0); });
            }),
            "connect");
}

Request TestClient::MakeRequest(http::verb method, std::string target, std::string body) {
    Request request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.body() = std::move(body);
    return request;
}

void TestClient::Send(Request request) {
    request.prepare_payload();
    ThrowIf(Await([&](auto done) { http::async_write(stream_, request, done); }), "write");
}

void TestClient::SendRaw(std::string_view bytes) {
    ThrowIf(
        Await([&](auto done) { asio::async_write(stream_, asio::buffer(bytes.data(), bytes.size()), done); }),
        "write");
}

Response TestClient::Receive(bool forHead) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 << 20);
    parser.skip(forHead);  // a HEAD answer announces a length it does not send
    ThrowIf(Await([&](auto done) { http::async_read(stream_, buffer_, parser, done); }), "read");
    lastResponseBytes_ = transferred_;
    return parser.release();
}

Response TestClient::Exchange(Request request) {
    // Read before the request is moved away; Receive needs it to know that no body will come.
    bool head = request.method() == http::verb::head;
    Send(std::move(request));
    return Receive(head);
}

bool TestClient::ServerCloses() {
    // Bytes left over from an earlier read mean the server did send more. Below, a byte that
    // arrives or a timeout also gives false.
    if (buffer_.size() > 0) return false;
    char byte = 0;
    boost::system::error_code ec =
        Await([&](auto done) { stream_.async_read_some(asio::buffer(&byte, 1), done); });
    return ec == asio::error::eof || ec == asio::error::connection_reset;
}

}  // namespace tess::server::test
