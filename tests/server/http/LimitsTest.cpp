/*
 * Sends a running server requests at and past its limits and checks the status, the error code and
 * whether the connection closes. A test sets its options first, since RunningServer takes them by
 * value and later changes would not reach the server. The client then talks either in whole
 * messages through Exchange or in raw bytes through SendRaw and Receive, for input that a proper
 * HTTP library would not write. A refused request costs the client its connection, so such cases
 * open a fresh TestClient.
 */
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "RunningServer.h"
#include "TestClient.h"

namespace tess::server::test {
namespace {

namespace http = boost::beast::http;

// Puts the body's length before the body, so "hello" comes back as "5:hello" and a lost or doubled
// byte shows in both halves of the answer.
HttpHandler EchoApi() {
    return [](const HttpRequest& request) {
        return HttpResponse{200, "text/plain", std::to_string(request.body.size()) + ":" + request.body, {}};
    };
}

TEST(HttpLimits, BodyOverTheLimitIs413AndCloses) {
    HttpServerOptions options;
    // The limit is inclusive: 1024 bytes pass and 1025 are refused.
    options.maxBodyBytes = 1024;
    RunningServer server(options, EchoApi());
    {
        TestClient client(server.Port());
        Response response =
            client.Exchange(TestClient::MakeRequest(http::verb::post, "/v1/x", std::string(1024, 'a')));
        EXPECT_EQ(response.result_int(), 200);
        EXPECT_EQ(response.body(), "1024:" + std::string(1024, 'a'));
    }
    struct Case {
        std::string name;
        bool chunked;
    };
    for (const Case& c : {Case{"content-length", false}, Case{"chunked", true}}) {
        SCOPED_TRACE(c.name);
        TestClient client(server.Port());
        Request request = TestClient::MakeRequest(http::verb::post, "/v1/x", std::string(1025, 'a'));
        // Beast drops Content-Length when a message turns chunked, so the server has no announced
        // size to refuse and must count the bytes as they come.
        if (c.chunked) request.chunked(true);
        Response response = client.Exchange(std::move(request));
        EXPECT_EQ(response.result_int(), 413);
        EXPECT_EQ(ErrorCodeOf(response), "too_large");
        // The header must say that the connection ends, and ServerCloses then checks that it does.
        // Kept open, the unread rest of the body would be taken for the next request.
        EXPECT_FALSE(response.keep_alive());
        EXPECT_TRUE(client.ServerCloses());
    }
    // A huge announced length is refused on its header, before any of the body comes.
    TestClient client(server.Port());
    // The length does not fit in 32 bits, and no body follows: a server that waited for the body
    // before answering would leave Receive without its 413.
    client.SendRaw("POST /v1/x HTTP/1.1\r\nHost: t\r\nContent-Length: 100000000000\r\n\r\n");
    EXPECT_EQ(client.Receive().result_int(), 413);
    EXPECT_TRUE(client.ServerCloses());
}

TEST(HttpLimits, MalformedRequestsAre400AndClose) {
    HttpServerOptions options;
    // Needed for the last case, whose 2000-byte field goes over it; the other requests stay far
    // below.
    options.maxHeaderBytes = 1024;
    RunningServer server(options, EchoApi());
    // The first string passes its length, 11, because its fifth byte is NUL and would otherwise
    // end it after four. Among the rest are bodies whose end is ambiguous: two differing
    // Content-Length fields, or a length together with chunked coding.
    const std::string cases[] = {
        std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),  // a TLS hello
        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n",
        "GET\r\n\r\n",
        "GET /v1/x HTTP/1.1 extra\r\n\r\n",
        "GET /v1/x HTTP/1.1\r\nno colon here\r\n\r\n",
        "POST /v1/x HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
        "POST /v1/x HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
        "POST /v1/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "POST /v1/x HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nabc",
        "POST /v1/x HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
        "GET /v1/%zz HTTP/1.1\r\nHost: t\r\n\r\n",
        "GET v1/x HTTP/1.1\r\nHost: t\r\n\r\n",
        "GET /v1/x HTTP/1.1\r\nX-Big: " + std::string(2000, 'b') + "\r\n\r\n",
    };
    for (const std::string& bytes : cases) {
        // PrintToString escapes the control bytes, and the cut at 40 keeps the 2000-byte field out
        // of the trace.
        SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 40)));
        TestClient client(server.Port());
        client.SendRaw(bytes);
        Response response = client.Receive();
        EXPECT_EQ(response.result_int(), 400);
        EXPECT_EQ(response[http::field::content_type], "application/json");
        EXPECT_EQ(ErrorCodeOf(response), "bad_request");
        EXPECT_TRUE(client.ServerCloses());
    }
}

TEST(HttpLimits, TheHeaderLimitCountsTheWholeHeaderHoweverItArrives) {
    HttpServerOptions options;
    options.maxHeaderBytes = 1024;
    RunningServer server(options, EchoApi());
    struct Case {
        const char* name;
        size_t fields;  // of 8 bytes each
        size_t piece;   // bytes sent at a time; 0: all at once
        int status;
    };
    // Pieces just under the limit, each a part of one header far over it.
    for (const Case& c : {Case{"fits, at once", 100, 0, 200}, Case{"fits, in pieces", 100, 1000, 200},
                          Case{"over, at once", 1000, 0, 400}, Case{"over, in pieces", 1000, 1000, 400},
                          Case{"over, in small pieces", 1000, 300, 400}}) {
        SCOPED_TRACE(c.name);
        std::string request = "GET /v1/x HTTP/1.1\r\nHost: t\r\n";
        for (size_t i = 0; i < c.fields; ++i) request += "X-A: b\r\n";
        request += "\r\n";
        TestClient client(server.Port());
        // With 0 the step is the whole request, so the loop below sends once. In the other cases
        // substr cuts the last piece to what is left.
        const size_t piece = c.piece ? c.piece : request.size();
        for (size_t at = 0; at < request.size(); at += piece) {
            client.SendRaw(std::string_view(request).substr(at, piece));
            // The pause gives the server time to read one piece before the next, as bytes sent
            // back to back may arrive as one.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        Response response = client.Receive();
        EXPECT_EQ(response.result_int(), c.status);
        if (c.status == 400) {
            EXPECT_EQ(ErrorCodeOf(response), "bad_request");
            EXPECT_TRUE(client.ServerCloses());
        }
    }
}

TEST(HttpLimits, SlowOrIdleConnectionsAreClosed) {
    HttpServerOptions options;
    // Both timeouts get the same short value, so the test does not depend on which of them ends
    // which connection.
    options.readTimeout = std::chrono::milliseconds(150);
    options.idleTimeout = std::chrono::milliseconds(150);
    RunningServer server(options, EchoApi());
    {
        TestClient silent(server.Port());
        EXPECT_TRUE(silent.ServerCloses());
    }
    {
        TestClient halfway(server.Port());
        // The header breaks off inside a field, so the server has begun a request that it can
        // never finish.
        halfway.SendRaw("GET /v1/x HTTP/1.1\r\nHost:");
        EXPECT_TRUE(halfway.ServerCloses());
    }
    {
        // Here a complete request is answered first; it is the wait for a second one that must run
        // out.
        TestClient idle(server.Port());
        EXPECT_EQ(idle.Exchange(TestClient::MakeRequest(http::verb::get, "/v1/x")).result_int(), 200);
        EXPECT_TRUE(idle.ServerCloses());
    }
}

TEST(HttpLimits, ExpectContinueGetsTheGoAheadBeforeTheBody) {
    RunningServer server({}, EchoApi());
    TestClient client(server.Port());
    client.SendRaw("POST /v1/x HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    // The body is still unsent here, so the 100 has to come from the header alone. The 200 is a
    // second response on the same connection and needs its own Receive.
    EXPECT_EQ(client.Receive().result_int(), 100);
    client.SendRaw("hello");
    Response response = client.Receive();
    EXPECT_EQ(response.result_int(), 200);
    EXPECT_EQ(response.body(), "5:hello");
}

TEST(HttpLimits, ConnectionsBeyondTheLimitAreClosedAndTheirSlotsComeBack) {
    HttpServerOptions options;
    options.maxConnections = 2;
    RunningServer server(options, EchoApi());
    // Held by pointer so that it can be closed in mid-test while the second connection stays open.
    auto first = std::make_unique<TestClient>(server.Port());
    TestClient second(server.Port());
    // An answer on each proves the server holds both before the third comes.
    EXPECT_EQ(first->Exchange(TestClient::MakeRequest(http::verb::get, "/v1/x")).result_int(), 200);
    EXPECT_EQ(second.Exchange(TestClient::MakeRequest(http::verb::get, "/v1/x")).result_int(), 200);
    {
        TestClient third(server.Port());
        EXPECT_TRUE(third.ServerCloses());
    }
    first.reset();
    // The server notices the closed connection on its own time: try again for a while.
    bool served = false;
    // The second client still holds its slot, so a 200 here means that the first one's slot was
    // given back. Attempts that throw are 100 ms apart, which gives the server about five seconds.
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        try {
            // While the server is still full, this connection may be closed under the client, and
            // the exception that follows counts as "not yet". The client is gone before the pause,
            // so it holds no slot during it.
            TestClient next(server.Port());
            served = next.Exchange(TestClient::MakeRequest(http::verb::get, "/v1/x")).result_int() == 200;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(served);
}

}  // namespace
}  // namespace tess::server::test
