// A request's bytes as a connection reads them: Beast's parser with the server's limits, fed in pieces
// of a size the input picks, then the target's decoding and what the API reads of the headers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "server/api/RequestFields.h"
#include "server/http/HttpRequest.h"
#include "server/http/RequestTarget.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using namespace tess::server;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Target(std::string_view text) {
    const auto target = ParseRequestTarget(text);
    if (!target) return;
    // Decoded, nothing may smuggle a NUL into a file name or a query.
    Check(target->path.find('\0') == std::string::npos);
    for (const auto& [name, value] : target->query) Check((name + value).find('\0') == std::string::npos);
    Check(!target->path.empty() && target->path[0] == '/');
    for (const auto& segment : RequestFields::Segments(target->path))
        Check(segment.find('/') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = 1 + data[0] % 97;
    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    Target(in);

    http::request_parser<http::string_body> parser;
    parser.header_limit(16 << 10);
    parser.body_limit(1 << 20);
    parser.eager(true);
    std::string buffered;
    size_t at = 0;
    beast::error_code ec;
    while (!parser.is_done()) {
        if (at >= in.size()) {
            if (parser.got_some()) parser.put_eof(ec);
            break;
        }
        buffered.append(in.substr(at, piece));
        at += piece;
        const size_t used = parser.put(boost::asio::buffer(buffered), ec);
        buffered.erase(0, used);
        if (ec == http::error::need_more) {
            ec = {};
            continue;
        }
        if (ec) break;
    }
    if (ec || !parser.is_done()) return 0;
    auto message = parser.release();
    Check(message.body().size() <= (1u << 20));
    const auto target = message.target();
    Target(std::string_view(target.data(), target.size()));
    HttpRequest request;
    for (const auto& field : message) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    const std::string token = RequestFields::BearerToken(request);
    Check(token.empty() || request.Header("authorization").find(token) != std::string::npos);
    return 0;
}
