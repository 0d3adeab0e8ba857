/*
 * Sends one HTTP/1.1 request at a time and blocks until the answer or an error. The work is
 * asynchronous underneath, run to completion on the client's own io context, because Beast's
 * stream timeouts act only on asynchronous operations. The connection opens on first use and is
 * kept; after a failure or a response that ends it, the next request connects again.
 */
#include "HttpClient.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>

namespace tess::loadgen {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

std::string Kind(const beast::error_code& ec) {
    if (ec == beast::error::timeout) return "timeout";
    if (ec == boost::asio::error::connection_refused) return "refused";
    if (ec == boost::asio::error::connection_reset || ec == boost::asio::error::broken_pipe) return "reset";
    if (ec == http::error::end_of_stream || ec == boost::asio::error::eof) return "closed";
    return "io:" + ec.message();
}

}  // namespace

HttpClient::HttpClient(std::string host, uint16_t port, std::chrono::milliseconds timeout)
    : host_(std::move(host)), port_(port), timeout_(timeout), stream_(io_) {}

// The host must be a numeric IP address; no name lookup is done, so "localhost" fails with
// "address".
bool HttpClient::Connect(std::string& error) {
    beast::error_code ec;
    const auto address = boost::asio::ip::make_address(host_, ec);
    if (ec) {
        error = "address";
        return false;
    }
    stream_.expires_after(timeout_);
    stream_.async_connect(tcp::endpoint(address, port_), [&](beast::error_code e) { ec = e; });
    // A context that has run out of work stays stopped until restarted, and run() would return
    // without calling the handler.
    io_.restart();
    io_.run();
    if (ec) {
        error = Kind(ec);
        stream_.close();
        return false;
    }
    stream_.socket().set_option(tcp::no_delay(true), ec);
    connected_ = true;
    return true;
}

HttpClient::Answer HttpClient::Request(http::verb method, const std::string& target, const std::string& body,
                                       const std::string& token) {
    Answer answer;
    if (!connected_ && !Connect(answer.error)) return answer;
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, host_);
    request.keep_alive(true);
    if (!token.empty()) request.set(http::field::authorization, "Bearer " + token);
    // A POST without a body still gets a Content-Length, of 0.
    if (!body.empty() || method == http::verb::post) {
        request.set(http::field::content_type, "application/json");
        request.body() = body;
        request.prepare_payload();
    }
    http::response_parser<http::string_body> parser;
    parser.body_limit(64u << 20);
    beast::error_code ec;
    // One deadline covers both the write and the read.
    stream_.expires_after(timeout_);
    http::async_write(stream_, request, [&](beast::error_code e, size_t) {
        ec = e;
        if (!e) http::async_read(stream_, buffer_, parser, [&](beast::error_code e2, size_t) { ec = e2; });
    });
    io_.restart();
    io_.run();
    if (ec) {
        answer.error = Kind(ec);
        stream_.close();
        // Leftover bytes would be parsed as the start of the next response.
        buffer_.clear();
        connected_ = false;
        return answer;
    }
    auto response = parser.release();
    answer.status = static_cast<int>(response.result_int());
    answer.body = std::move(response.body());
    if (auto it = response.find(http::field::retry_after); it != response.end()) {
        const std::string value(it->value());
        // Only short whole numbers count: "120" gives 120, while an HTTP date is ignored. Under
        // six digits, stoi cannot overflow.
        if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos && value.size() < 6)
            answer.retryAfterSeconds = std::stoi(value);
    }
    if (!response.keep_alive()) {
        stream_.close();
        buffer_.clear();
        connected_ = false;
    }
    return answer;
}

}  // namespace tess::loadgen
