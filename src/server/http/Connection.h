#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "server/http/Reply.h"
#include "server/http/ServerContext.h"

namespace tess::server {

// One client connection: a chain of asynchronous reads and writes on the connection's own strand, from
// one request to the next while the client keeps it alive. No thread waits on it between requests.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<ServerContext> context);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Start();
    // Any thread: an idle connection closes now, a busy one after the answer it is working on.
    void Shutdown();

private:
    enum class State { Starting, Waiting, Reading, Answering, Closing };
    template <class Body>
    struct Outgoing;

    void WaitForRequest();
    void OnFirstBytes(boost::beast::error_code ec, size_t bytes);
    void ReadHeader();
    void ReadHeaderPart();
    void OnHeaderPart(boost::beast::error_code ec, size_t bytes);
    void OnHeader();
    void ReadBody();
    void OnRequest(boost::beast::error_code ec, size_t bytes);
    void RefuseRequest(boost::beast::error_code ec);
    void Send(Reply reply, unsigned version, bool head, bool keepAlive, bool linger);
    template <class Body>
    void Write(std::shared_ptr<Outgoing<Body>> outgoing);
    template <class Body>
    void OnWritten(std::shared_ptr<Outgoing<Body>> outgoing, boost::beast::error_code ec, size_t bytes);
    void Finish(bool close);
    void LogAnswer();
    void Linger();
    void OnLingerRead(boost::beast::error_code ec, size_t bytes);
    void Close();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::shared_ptr<ServerContext> context_;
    const HttpServerOptions& options_;
    std::string remoteAddress_;
    State state_ = State::Starting;
    bool stopping_ = false;
    bool firstRequest_ = true;
    bool lingerAfterAnswer_ = false;

    // The request being answered, for its access log line.
    std::chrono::steady_clock::time_point started_;
    std::string logMethod_;
    std::string logPath_;
    int logStatus_ = 0;
    size_t bytesOut_ = 0;
    size_t lingerBytes_ = 0;
    size_t headerBytes_ = 0;  // of the request being read, as the parser took them
};

}  // namespace tess::server
