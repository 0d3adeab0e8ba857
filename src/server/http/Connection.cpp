#include "server/http/Connection.h"

#include <algorithm>
#include <limits>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include "server/http/ErrorResponse.h"
#include "server/http/RequestTarget.h"

namespace tess::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr size_t kReadChunk = 16 << 10;
// After refusing a request the client may still be sending it. Closing with its bytes unread would
// reset the connection and could destroy the refusal before the client reads it, so the rest is read
// and dropped for a moment first.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr size_t kLingerBytes = 1 << 20;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string PeerAddress(const tcp::socket& socket) {
    beast::error_code ec;
    tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return {};
    asio::ip::address address = peer.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    return address.to_string();
}

// The decoded path when the target decodes, else its raw path; never the query.
std::string PathForLog(std::string_view target) {
    if (std::optional<RequestTarget> parsed = ParseRequestTarget(target)) return parsed->path;
    return std::string(target.substr(0, target.find('?')));
}

// Boost 1.74's Beast speaks boost::string_view.
std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

bool ParseError(const beast::error_code& ec) {
    // The end of the stream mid-message is the client leaving, not a message to refuse.
    return ec.category() == http::make_error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

template <class Body>
struct Connection::Outgoing {
    http::response<Body> message;
    std::optional<http::response_serializer<Body>> serializer;
};

Connection::Connection(tcp::socket socket, std::shared_ptr<ServerContext> context)
    : stream_(std::move(socket)), context_(std::move(context)), options_(context_->options) {
    remoteAddress_ = PeerAddress(stream_.socket());
    beast::error_code ec;
    // Answers go out in one or a few writes and the client waits for each: no reason to hold them back.
    stream_.socket().set_option(tcp::no_delay(true), ec);
}

Connection::~Connection() {
    context_->connections.Remove(this);
}

void Connection::Start() {
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&Connection::WaitForRequest, shared_from_this()));
}

void Connection::Shutdown() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
        self->stopping_ = true;
        if (self->state_ == State::Waiting) self->stream_.cancel();
    });
}

void Connection::WaitForRequest() {
    state_ = State::Waiting;
    if (stopping_) return Close();
    if (buffer_.size() > 0) return ReadHeader();  // the client sent its next request already
    // A new connection has the read timeout to start its first request, an idle one the idle timeout.
    stream_.expires_after(firstRequest_ ? options_.readTimeout : options_.idleTimeout);
    stream_.async_read_some(buffer_.prepare(kReadChunk),
                            beast::bind_front_handler(&Connection::OnFirstBytes, shared_from_this()));
}

void Connection::OnFirstBytes(beast::error_code ec, size_t bytes) {
    if (ec) return Close();
    buffer_.commit(bytes);
    ReadHeader();
}

void Connection::ReadHeader() {
    state_ = State::Reading;
    started_ = std::chrono::steady_clock::now();
    logMethod_.clear();
    logPath_.clear();
    bytesOut_ = 0;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(
        std::min<size_t>(options_.maxHeaderBytes, std::numeric_limits<std::uint32_t>::max())));
    parser_->body_limit(static_cast<std::uint64_t>(options_.maxBodyBytes));
    stream_.expires_after(options_.readTimeout);
    headerBytes_ = 0;
    ReadHeaderPart();
}

// The parser's own header limit bounds what it looks at in one go, not the header in all: a header sent
// a piece at a time could grow past it. So the header is read a part at a time and counted here.
void Connection::ReadHeaderPart() {
    http::async_read_some(stream_, buffer_, *parser_,
                          beast::bind_front_handler(&Connection::OnHeaderPart, shared_from_this()));
}

void Connection::OnHeaderPart(beast::error_code ec, size_t bytes) {
    if (ec) return RefuseRequest(ec);
    headerBytes_ += bytes;
    if (headerBytes_ > options_.maxHeaderBytes) return RefuseRequest(http::error::header_limit);
    if (!parser_->is_header_done()) return ReadHeaderPart();
    OnHeader();
}

void Connection::OnHeader() {
    const auto& header = parser_->get();
    logMethod_ = std::string(header.method_string());
    logPath_ = PathForLog(View(header.target()));
    // A request body framed by a coding other than chunked has no knowable end: refused, as HTTP says.
    if (header.count(http::field::transfer_encoding) > 0 && !header.chunked()) {
        return RefuseRequest(http::error::bad_transfer_encoding);
    }
    if (!parser_->is_done() && header.version() >= 11 &&
        beast::iequals(header[http::field::expect], "100-continue")) {
        asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                          [self = shared_from_this()](beast::error_code writeError, size_t) {
                              if (writeError) return self->Close();
                              self->ReadBody();
                          });
        return;
    }
    ReadBody();
}

void Connection::ReadBody() {
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Connection::OnRequest, shared_from_this()));
}

void Connection::OnRequest(beast::error_code ec, size_t) {
    if (ec) return RefuseRequest(ec);
    state_ = State::Answering;
    http::request<http::string_body> message = parser_->release();
    parser_.reset();
    unsigned version = message.version();
    bool keepAlive = message.keep_alive();
    std::optional<RequestTarget> target = ParseRequestTarget(View(message.target()));
    if (!target) {
        return Send(Reply{ErrorResponse(protocol::errors::BadRequest, "malformed request target")}, version,
                    false, false, true);
    }
    HttpRequest request;
    request.method = logMethod_;
    request.path = std::move(target->path);
    request.query = std::move(target->query);
    request.remoteAddress = remoteAddress_;
    for (const auto& field : message) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    Reply reply = context_->router.Route(request);
    // Asked after the handler, which may have blocked for long: a server stopping meanwhile tells the
    // client in this answer, even before this connection hears of it.
    keepAlive = keepAlive && !stopping_ && !context_->connections.Stopped();
    Send(std::move(reply), version, request.method == "HEAD", keepAlive, false);
}

void Connection::RefuseRequest(beast::error_code ec) {
    if (!ParseError(ec)) return Close();  // timed out, cancelled or gone: nobody to answer
    state_ = State::Answering;
    if (parser_->is_header_done()) {
        logMethod_ = std::string(parser_->get().method_string());
        logPath_ = PathForLog(View(parser_->get().target()));
    }
    HttpResponse refusal = ec == http::error::body_limit
                               ? ErrorResponse(protocol::errors::TooLarge, "request body too large")
                           : ec == http::error::header_limit
                               ? ErrorResponse(protocol::errors::BadRequest, "request headers too large")
                               : ErrorResponse(protocol::errors::BadRequest, "malformed request");
    Send(Reply{std::move(refusal)}, 11, false, false, true);
}

void Connection::Send(Reply reply, unsigned version, bool head, bool keepAlive, bool linger) {
    const HttpResponse& response = reply.response;
    logStatus_ = response.status;
    lingerAfterAnswer_ = linger;
    // 204 and 304 have no body by definition; a HEAD answer announces the length it does not send.
    bool bodiless = response.status == 204 || response.status == 304;
    std::uint64_t length = reply.HasFile() ? reply.fileSize : response.body.size();
    auto fill = [&](auto& message) {
        message.version(version);
        message.result(static_cast<unsigned>(response.status));
        message.set(http::field::content_type, response.contentType);
        message.set("X-Content-Type-Options", "nosniff");
        for (const auto& [name, value] : response.headers) message.insert(name, value);
        if (!bodiless) message.content_length(length);
        message.keep_alive(keepAlive);
    };
    if (reply.HasFile() && !head && !bodiless) {
        auto outgoing = std::make_shared<Outgoing<http::file_body>>();
        fill(outgoing->message);
        beast::error_code ec;
        outgoing->message.body().reset(std::move(reply.file), ec);
        if (ec) {
            return Send(Reply{ErrorResponse(protocol::errors::Internal, "internal error")}, version, false,
                        keepAlive, linger);
        }
        outgoing->serializer.emplace(outgoing->message);
        return Write(std::move(outgoing));
    }
    auto outgoing = std::make_shared<Outgoing<http::string_body>>();
    fill(outgoing->message);
    if (!head && !bodiless) outgoing->message.body() = std::move(reply.response.body);
    outgoing->serializer.emplace(outgoing->message);
    Write(std::move(outgoing));
}

template <class Body>
void Connection::Write(std::shared_ptr<Outgoing<Body>> outgoing) {
    // Renewed for every piece: a large file to a slow phone may take long, but it must keep moving.
    stream_.expires_after(options_.readTimeout);
    auto& serializer = *outgoing->serializer;
    http::async_write_some(
        stream_, serializer,
        [self = shared_from_this(), outgoing = std::move(outgoing)](
            beast::error_code ec, size_t bytes) mutable { self->OnWritten(std::move(outgoing), ec, bytes); });
}

template <class Body>
void Connection::OnWritten(std::shared_ptr<Outgoing<Body>> outgoing, beast::error_code ec, size_t bytes) {
    bytesOut_ += bytes;
    if (ec) {
        LogAnswer();
        return Close();
    }
    if (!outgoing->serializer->is_done()) return Write(std::move(outgoing));
    Finish(outgoing->message.need_eof());
}

void Connection::Finish(bool close) {
    LogAnswer();
    firstRequest_ = false;
    if (close || stopping_) return lingerAfterAnswer_ ? Linger() : Close();
    WaitForRequest();
}

void Connection::LogAnswer() {
    double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
    context_->Log(AccessLogEntry{logMethod_, logPath_, remoteAddress_, logStatus_, bytesOut_, milliseconds});
}

void Connection::Linger() {
    state_ = State::Closing;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return Close();
    buffer_.consume(buffer_.size());
    lingerBytes_ = 0;
    stream_.expires_after(kLingerTime);
    stream_.async_read_some(buffer_.prepare(kReadChunk),
                            beast::bind_front_handler(&Connection::OnLingerRead, shared_from_this()));
}

void Connection::OnLingerRead(beast::error_code ec, size_t bytes) {
    lingerBytes_ += bytes;
    if (ec || lingerBytes_ > kLingerBytes) return Close();
    stream_.async_read_some(buffer_.prepare(kReadChunk),
                            beast::bind_front_handler(&Connection::OnLingerRead, shared_from_this()));
}

void Connection::Close() {
    state_ = State::Closing;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
}

}  // namespace tess::server
