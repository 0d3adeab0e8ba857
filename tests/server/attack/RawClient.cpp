/*
 * Speaks HTTP/1.1 over one blocking socket, so that a test controls the exact bytes sent and the
 * address they come from. Request builds the bytes and Send writes them; Receive cuts one answer
 * at a time from buffer_, which Fill tops up from the socket. Bytes past an answer stay in buffer_
 * for the next call. closed_ is set once a read fails or meets the end of the stream, and is never
 * cleared.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace tess::test {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

RawClient::RawClient(int port, const std::string& source) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket");
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    // Binding before connecting fixes the address the server sees as its peer; the zeroed port
    // lets the kernel pick a free one.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
        throw std::runtime_error("bind " + source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) throw std::runtime_error("connect");
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawClient::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error, where SIGPIPE would
        // end the test process. A send may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads what has come, waiting until `until` for at least one byte. False when the connection closed
// or nothing came.
bool RawClient::Fill(std::chrono::steady_clock::time_point until) {
    if (closed_) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    // A deadline already past becomes 0, which looks once without waiting; a negative timeout
    // would make poll wait forever.
    if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
}

std::optional<RawClient::Answer> RawClient::Receive(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
        if (!Fill(until)) return std::nullopt;
    Answer a;
    // The head keeps the CRLF of its last field, which Header needs to find that line's end. For
    // "HTTP/1.1 200 OK", "Content-Length: 2" and body "{}", end is 34, the head is 36 bytes, the
    // body starts at 38 and 40 bytes are erased.
    a.head = buffer_.substr(0, end + 2);
    if (a.head.size() < 12 || a.head.rfind("HTTP/1.", 0) != 0) return std::nullopt;
    a.status = std::stoi(a.head.substr(9, 3));
    size_t length = 0;
    // Without a Content-Length the body is taken as empty.
    if (const auto cl = a.Header("content-length"); !cl.empty()) length = std::stoul(cl);
    while (buffer_.size() < end + 4 + length)
        if (!Fill(until)) return std::nullopt;
    a.body = buffer_.substr(end + 4, length);
    buffer_.erase(0, end + 4 + length);
    // With exceptions off, a body that is not JSON gives a discarded value, for which Code returns
    // "".
    a.json = nlohmann::json::parse(a.body, nullptr, false);
    return a;
}

bool RawClient::ClosedWithin(std::chrono::milliseconds timeout, size_t* extraBytes) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Bytes already buffered count as extra too, so read the expected answers with Receive first.
    size_t extra = buffer_.size();
    buffer_.clear();
    while (!closed_ && std::chrono::steady_clock::now() < until) {
        if (Fill(until)) {
            extra += buffer_.size();
            buffer_.clear();
        }
    }
    if (extraBytes) *extraBytes = extra;
    return closed_;
}

std::string RawClient::Request(const std::string& method, const std::string& target, const std::string& body,
                               const std::string& token, const std::vector<std::string>& headers) {
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty()) r += "Authorization: Bearer " + token + "\r\n";
    // A POST states its length even when the body is empty, as "Content-Length: 0".
    if (!body.empty() || method == "POST") {
        r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    for (const auto& h : headers) r += h + "\r\n";
    return r + "\r\n" + body;
}

std::string RawClient::Answer::Header(std::string_view name) const {
    const std::string want = Lower(name) + ":";
    size_t at = head.find("\r\n");
    // Starting at the first CRLF skips the status line; of repeated fields the first one wins.
    while (at != std::string::npos && at + 2 < head.size()) {
        const size_t next = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, next - at - 2);
        if (Lower(line).rfind(want, 0) == 0) {
            std::string value = line.substr(want.size());
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            return value;
        }
        at = next;
    }
    return {};
}

std::string RawClient::Answer::Code() const {
    if (!json.is_object() || !json.contains("error") || !json["error"].is_object()) return {};
    return json["error"].value("code", "");
}

}  // namespace tess::test
