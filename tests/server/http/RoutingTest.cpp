/*
 * Checks what passes between the wire and the API handler: which paths reach it, how the request
 * looks when it arrives, and how its answer, its failure or its silence about a header is turned
 * into a response. Most of the checks compare what TestClient received with what RecordingApi
 * stored. The handler runs away from the test's thread, so the store is locked. The handler and
 * the log sink are declared before the server and thus destroyed after it has stopped.
 */
#include <mutex>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "AccessLogSink.h"
#include "RunningServer.h"
#include "TestClient.h"

namespace tess::server::test {
namespace {

namespace http = boost::beast::http;

// Keeps every request the handler saw and answers with its path.
class RecordingApi {
public:
    // The returned handler holds a pointer to this object, which must therefore outlive the server
    // that calls it.
    HttpHandler Handler() {
        return [this](const HttpRequest& request) {
            std::lock_guard lock(mutex_);
            seen_.push_back(request);
            return HttpResponse{201, "text/plain", "seen " + request.path, {{"X-Seen", "yes"}}};
        };
    }
    // Returns a copy made under the lock, so the test can read it while the handler may still
    // append.
    std::vector<HttpRequest> Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::vector<HttpRequest> seen_;
};

TEST(HttpRouting, HandlerGetsTheDecodedRequest) {
    RecordingApi api;
    RunningServer server({}, api.Handler());
    TestClient client(server.Port());
    // Covers the decoding rules at once: "%20" in the path, "+" as a space and "%2F" as a slash in
    // the query, and a name without a value.
    Request request =
        TestClient::MakeRequest(http::verb::post, "/v1/rooms/a%20b?name=Ann+Lee&x=%2Fy&flag", "payload");
    request.set("X-Player", "Ann");
    // insert adds a field where set would replace it, so two X-Tag fields go out and the handler
    // must see them joined.
    request.insert("X-Tag", "one");
    request.insert("X-Tag", "two");
    Response response = client.Exchange(std::move(request));

    std::vector<HttpRequest> all = api.Seen();
    ASSERT_EQ(all.size(), 1u);
    const HttpRequest& seen = all[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/v1/rooms/a b");
    EXPECT_EQ(seen.query,
              (std::map<std::string, std::string>{{"name", "Ann Lee"}, {"x", "/y"}, {"flag", ""}}));
    EXPECT_EQ(seen.body, "payload");
    EXPECT_EQ(seen.Header("x-player"), "Ann");
    EXPECT_EQ(seen.Header("X-TAG"), "one, two");
    EXPECT_EQ(seen.Header("Content-Length"), "7");
    EXPECT_EQ(seen.Header("X-Absent"), "");
    EXPECT_EQ(seen.remoteAddress, "127.0.0.1");

    EXPECT_EQ(response.result_int(), 201);
    EXPECT_EQ(response[http::field::content_type], "text/plain");
    EXPECT_EQ(response["X-Seen"], "yes");
    // The handler did not set this one: the server adds it to the handler's own headers.
    EXPECT_EQ(response["X-Content-Type-Options"], "nosniff");
    // "seen " is 5 bytes and the decoded path "/v1/rooms/a b" is 13.
    EXPECT_EQ(response[http::field::content_length], "18");
    EXPECT_EQ(response.body(), "seen /v1/rooms/a b");
}

TEST(HttpRouting, OnlyV1PathsReachTheHandler) {
    struct Case {
        http::verb method;
        std::string target;
        bool toHandler;
    };
    // The match is made on the decoded path, so "/%76%31/x" counts as "/v1/x". It takes a whole
    // segment, which leaves out "/v10" and "/v1x/a", and it minds case, which leaves out "/V1/x".
    // The method plays no part: even OPTIONS goes to the handler.
    const Case cases[] = {
        {http::verb::get, "/v1", true},         {http::verb::get, "/v1/", true},
        {http::verb::delete_, "/v1/x/y", true}, {http::verb::put, "/v1/x", true},
        {http::verb::options, "/v1/x", true},   {http::verb::patch, "/%76%31/x", true},
        {http::verb::get, "/v10", false},       {http::verb::get, "/v1x/a", false},
        {http::verb::get, "/V1/x", false},      {http::verb::get, "/", false},
        {http::verb::post, "/api/v1/x", false},
    };
    RecordingApi api;
    RunningServer server({}, api.Handler());
    TestClient client(server.Port());
    size_t expectedCalls = 0;
    for (const Case& c : cases) {
        Response response = client.Exchange(TestClient::MakeRequest(c.method, c.target));
        if (c.toHandler) {
            ++expectedCalls;
            EXPECT_EQ(response.result_int(), 201) << c.target;
            // Stops the test on a mismatch, because back() on an empty vector is undefined.
            ASSERT_EQ(api.Seen().size(), expectedCalls) << c.target;
            EXPECT_EQ(api.Seen().back().method, std::string(http::to_string(c.method))) << c.target;
        } else {
            // No site folder: everything else is a JSON 404.
            EXPECT_EQ(response.result_int(), 404) << c.target;
            EXPECT_EQ(response[http::field::content_type], "application/json") << c.target;
            EXPECT_EQ(ErrorCodeOf(response), "not_found") << c.target;
            // An unchanged count shows that the 404 came from the server and not from the handler.
            EXPECT_EQ(api.Seen().size(), expectedCalls) << c.target;
        }
    }
}

TEST(HttpKeepAlive, ManyRequestsOnOneConnection) {
    RecordingApi api;
    RunningServer server({}, api.Handler());
    TestClient client(server.Port());
    for (int i = 0; i < 5; ++i) {
        // GET and POST take turns, both with a body. If the server left that byte unread, it would
        // become the start of the next request.
        http::verb method = i % 2 ? http::verb::post : http::verb::get;
        Response response =
            client.Exchange(TestClient::MakeRequest(method, "/v1/n/" + std::to_string(i), "b"));
        EXPECT_EQ(response.body(), "seen /v1/n/" + std::to_string(i));
        EXPECT_TRUE(response.keep_alive());
    }
    EXPECT_EQ(api.Seen().size(), 5u);
}

TEST(HttpKeepAlive, FollowsWhatTheClientAsks) {
    struct Case {
        unsigned version;
        std::string connection;  // the request's Connection header, "" for none
        bool staysOpen;
    };
    // HTTP/1.1 keeps the connection unless told to close, and HTTP/1.0 closes it unless told to
    // keep it. Version 11 is Beast's way of writing 1.1.
    const Case cases[] = {
        {11, "", true},
        {11, "close", false},
        {10, "", false},
        {10, "keep-alive", true},
    };
    RecordingApi api;
    RunningServer server({}, api.Handler());
    for (const Case& c : cases) {
        SCOPED_TRACE("HTTP/" + std::to_string(c.version) + " Connection: " + c.connection);
        TestClient client(server.Port());
        Request request = TestClient::MakeRequest(http::verb::get, "/v1/k");
        request.version(c.version);
        if (!c.connection.empty()) request.set(http::field::connection, c.connection);
        Response response = client.Exchange(std::move(request));
        EXPECT_EQ(response.result_int(), 201);
        EXPECT_EQ(response.keep_alive(), c.staysOpen);
        // The header is only a promise, so a second request, or waiting for the close, checks what
        // the server really does.
        if (c.staysOpen) {
            EXPECT_EQ(client.Exchange(TestClient::MakeRequest(http::verb::get, "/v1/again")).result_int(),
                      201);
        } else {
            EXPECT_TRUE(client.ServerCloses());
        }
    }
}

TEST(HttpHandlerFaults, BecomeAnInternalErrorThatTellsNothing) {
    const std::string internal = R"({"error":{"code":"internal","message":"internal error"}})";
    // The return type is spelled out because a braced list gives the lambda nothing to deduce it
    // from.
    HttpHandler api = [](const HttpRequest& request) -> HttpResponse {
        if (request.path == "/v1/throws") throw std::runtime_error("password=hunter2 in " + request.body);
        // Not a std::exception, so a handler for that type alone would miss it.
        if (request.path == "/v1/throws-int") throw 42;
        // From here on the handler returns normally but with an answer that cannot be sent as it
        // is. The line break in this value would start a header of its own on the wire; the later
        // cases have a space in a name, a length of 100 for a 1-byte body, a line break in the
        // type, and a status that is not three digits.
        if (request.path == "/v1/split-header")
            return {200, "text/plain", "x", {{"X-A", "1\r\nSet-Cookie: s=1"}}};
        if (request.path == "/v1/bad-name") return {200, "text/plain", "x", {{"X A", "1"}}};
        if (request.path == "/v1/framing") return {200, "text/plain", "x", {{"content-length", "100"}}};
        if (request.path == "/v1/type") return {200, "text/plain\n", "x", {}};
        if (request.path == "/v1/status") return {42, "text/plain", "x", {}};
        return {200, "text/plain", "fine", {}};
    };
    RunningServer server({}, api);
    TestClient client(server.Port());
    for (std::string path : {"/v1/throws", "/v1/throws-int", "/v1/split-header", "/v1/bad-name",
                             "/v1/framing", "/v1/type", "/v1/status"}) {
        Response response = client.Exchange(TestClient::MakeRequest(http::verb::post, path, "secret body"));
        EXPECT_EQ(response.result_int(), 500) << path;
        // Comparing the whole body also proves that neither the exception's text nor the request's
        // body leaks into the answer.
        EXPECT_EQ(response.body(), internal) << path;
        EXPECT_EQ(response[http::field::content_type], "application/json") << path;
        EXPECT_EQ(response.count("Set-Cookie"), 0u) << path;
    }
    // The connection outlives the faults.
    EXPECT_EQ(client.Exchange(TestClient::MakeRequest(http::verb::get, "/v1/ok")).body(), "fine");
}

TEST(HttpHead, AnnouncesTheHandlersLengthWithoutTheBody) {
    RecordingApi api;
    RunningServer server({}, api.Handler());
    TestClient client(server.Port());
    Response head = client.Exchange(TestClient::MakeRequest(http::verb::head, "/v1/h"));
    EXPECT_EQ(head.result_int(), 201);
    // "seen /v1/h" is 10 bytes, the length a GET would have had.
    EXPECT_EQ(head[http::field::content_length], "10");
    EXPECT_EQ(head.body(), "");
    // Nothing of the body was left on the wire to spoil the next answer.
    EXPECT_EQ(client.Exchange(TestClient::MakeRequest(http::verb::get, "/v1/g")).body(), "seen /v1/g");
}

TEST(HttpAccessLog, OneEntryPerRequestWithoutQueryOrHeaders) {
    AccessLogSink log;
    HttpServerOptions options;
    options.accessLog = log.Callback();
    RecordingApi api;
    RunningServer server(options, api.Handler());
    TestClient client(server.Port());

    // One request at a time, each entry awaited before the next, so the entries come in this order.
    Request secret = TestClient::MakeRequest(http::verb::get, "/v1/me?token=s3cret");
    secret.set(http::field::authorization, "Bearer s3cret");
    client.Exchange(std::move(secret));
    // Taken before the next exchange, to be compared with the bytesOut that the server logs for
    // this response.
    size_t firstBytes = client.LastResponseBytes();
    log.WaitFor(1);
    client.Exchange(TestClient::MakeRequest(http::verb::post, "/v1/scores", "{}"));
    size_t secondBytes = client.LastResponseBytes();
    log.WaitFor(2);
    client.Exchange(TestClient::MakeRequest(http::verb::get, "/nothing/here?x=1"));
    size_t thirdBytes = client.LastResponseBytes();
    log.WaitFor(3);
    // These bytes cannot be parsed, so there is no method or path to log. An entry is still due,
    // with both empty, status 400 and the size of the error response.
    TestClient garbage(server.Port());
    garbage.SendRaw("\x16\x03\x01 not http\r\n\r\n");
    garbage.Receive();
    size_t garbageBytes = garbage.LastResponseBytes();

    std::vector<AccessLogEntry> entries = log.WaitFor(4);
    // The loop below indexes the four expected rows by the entries' count, so any other count must
    // end the test here.
    ASSERT_EQ(entries.size(), 4u);
    struct Expected {
        std::string method, path;
        int status;
        size_t bytes;
    };
    const Expected expected[] = {
        {"GET", "/v1/me", 201, firstBytes},
        {"POST", "/v1/scores", 201, secondBytes},
        {"GET", "/nothing/here", 404, thirdBytes},
        {"", "", 400, garbageBytes},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].method, expected[i].method) << i;
        EXPECT_EQ(entries[i].path, expected[i].path) << i;
        EXPECT_EQ(entries[i].status, expected[i].status) << i;
        EXPECT_EQ(entries[i].bytesOut, expected[i].bytes) << i;
        EXPECT_EQ(entries[i].remoteAddress, "127.0.0.1") << i;
        EXPECT_GE(entries[i].milliseconds, 0.0) << i;
    }
}

}  // namespace
}  // namespace tess::server::test
