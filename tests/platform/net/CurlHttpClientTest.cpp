// The libcurl client against a loopback server of the test's own: answers arrive only through Poll, on
// the thread that polls, and a slow, hanging or vanished server gives a fault instead of a stuck game.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "platform/net/CurlHttpClient.h"

namespace tess {
namespace {

using test::LoopbackServer;

// The method stays at HttpRequest's default, which /echo reports back as GET. Tests that need
// another method, a body or headers change the returned request before sending it.
HttpRequest Get(const std::string& url, double timeout = 10) {
    HttpRequest r;
    r.url = url;
    r.timeoutSeconds = timeout;
    return r;
}

// Polls (as the frame loop does) until `done` holds, for at most `seconds` of wall time.
template <class Pred>
bool PollUntil(HttpClient& client, Pred done, double seconds = 10) {
    // The limit is checked only between polls, so it bounds the wait only as long as Poll itself
    // returns quickly. `done` is tested first, so a condition met by the last Poll counts even if
    // the time ran out meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Callbacks run inside this call, on this thread. That is why the tests' lambdas write to
        // plain locals that `done` reads without a lock.
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Binds with port 0 so that the system picks a free port, reads the number back with getsockname,
// then closes the socket so that a connection to that port is refused.
int UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);  // nothing listens there now
    return ntohs(a.sin_port);
}

TEST(CurlHttpClientTest, MethodsBodiesAndHeadersGoThereAndBack) {
    LoopbackServer server;
    CurlHttpClient client;
    struct Case {
        std::string method;
        std::string body;
    };
    // The empty POST is there because a body is no sign of the method: it must come back as
    // "POST:", not as "GET:".
    const std::vector<Case> cases = {
        {"GET", ""}, {"POST", R"({"name":"Ann"})"}, {"DELETE", ""}, {"POST", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.body);
        HttpRequest r = Get(server.Url("/echo"));
        r.method = c.method;
        r.body = c.body;
        r.headers = {"Content-Type: application/json"};
        std::optional<HttpResponse> got;
        // The response is copied out because the callback only gets a reference to it.
        client.Send(r, [&](const HttpResponse& a) { got = a; });
        ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
        EXPECT_TRUE(got->Answered()) << got->error;
        EXPECT_EQ(got->status, 200);
        EXPECT_EQ(got->body, c.method + ":" + c.body);
        EXPECT_EQ(got->headers["x-seen"], "Yes") << "header names are lower-cased, values trimmed";
    }
    EXPECT_EQ(client.Pending(), 0u);
}

TEST(CurlHttpClientTest, AnswersArriveOnlyInPollOnThePollingThread) {
    LoopbackServer server;
    CurlHttpClient client;
    // A plain int is enough while the callback runs on the polling thread. The thread id recorded
    // next to it is what proves that it does.
    int calls = 0;
    std::thread::id caller;
    client.Send(Get(server.Url("/echo")), [&](const HttpResponse&) {
        ++calls;
        caller = std::this_thread::get_id();
    });
    // The server has answered; without a Poll nothing is handed over.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Requests() < 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The server counts a request before it sends the answer, so the count alone does not mean the
    // answer has arrived. The pause gives it time to reach the client.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 0);
    // A request stays pending until its callback has run, even when its answer is already waiting
    // in the client.
    EXPECT_EQ(client.Pending(), 1u);
    ASSERT_TRUE(PollUntil(client, [&] { return calls == 1; }));
    EXPECT_EQ(caller, std::this_thread::get_id());
}

TEST(CurlHttpClientTest, ASlowAnswerHoldsUpNeitherPollNorTheRequestsAfterIt) {
    LoopbackServer server;
    server.slowMillis = 1500;
    CurlHttpClient client;
    std::vector<std::string> order;
    // The slow request goes first, so a client that handled requests strictly one after the other
    // would deliver "slow" before "GET:". The test therefore needs default options that allow at
    // least two transfers at once.
    client.Send(Get(server.Url("/slow")), [&](const HttpResponse& a) { order.push_back(a.body); });
    client.Send(Get(server.Url("/echo")), [&](const HttpResponse& a) { order.push_back(a.body); });
    int polls = 0;
    ASSERT_TRUE(PollUntil(client, [&] {
        ++polls;
        return !order.empty();
    }));
    EXPECT_EQ(order.front(), "GET:") << "the quick answer came first, while the slow one was under way";
    EXPECT_GT(polls, 1) << "Poll returned while nothing had arrived yet";
    ASSERT_TRUE(PollUntil(client, [&] { return order.size() == 2; }));
    EXPECT_EQ(order.back(), "slow");
}

TEST(CurlHttpClientTest, QueuedRequestsBeyondTheParallelLimitAllGetTheirAnswers) {
    LoopbackServer server;
    // With a single transfer at a time, the twelve requests have to queue, and their answers can
    // come only in the order they were sent.
    CurlHttpClient client({.maxParallel = 1});
    std::vector<std::string> bodies, expected;
    // The next queued transfer starts as soon as one ends: twelve quick answers fit well within the
    // ten seconds PollUntil waits, which a worker resting between transfers would not manage.
    for (int i = 0; i < 12; ++i) {
        expected.push_back("POST:" + std::to_string(i));
        HttpRequest r = Get(server.Url("/echo"));
        r.method = "POST";
        r.body = std::to_string(i);
        client.Send(r, [&](const HttpResponse& a) { bodies.push_back(a.body); });
    }
    ASSERT_TRUE(PollUntil(client, [&] { return bodies.size() == expected.size(); }))
        << bodies.size() << " answered";
    // Compares order as well as content: "POST:0" first, "POST:11" last. A lost, repeated or
    // overtaking request would show here.
    EXPECT_EQ(bodies, expected);
}

TEST(CurlHttpClientTest, FaultsAreToldApart) {
    LoopbackServer server;
    // The limit of 1000 bytes lies well below the 5000 that /big sends, yet far above the other
    // answers in this test, so only that case runs into it.
    CurlHttpClient client({.maxBodyBytes = 1000});
    server.bigBytes = 5000;
    struct Case {
        const char* name;
        HttpRequest request;
        HttpFault fault;
    };
    // /hang reads the request and stays silent, so only the 0.3 s limit can end it. /close also
    // reads the whole request first, so the connection succeeds and is then lost, which must not
    // be reported as Unreachable.
    const std::vector<Case> cases = {
        {"whole-request timeout", Get(server.Url("/hang"), 0.3), HttpFault::Timeout},
        {"nothing listens", Get("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/"),
         HttpFault::Unreachable},
        {"closed without an answer", Get(server.Url("/close")), HttpFault::ConnectionClosed},
        {"answer too large", Get(server.Url("/big")), HttpFault::Other},
        {"a scheme other than http", Get("file:///etc/hostname"), HttpFault::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<HttpResponse> got;
        client.Send(c.request, [&](const HttpResponse& a) { got = a; });
        ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
        EXPECT_EQ(got->fault, c.fault) << got->error;
        // A fault leaves no status behind, even where one was sent: /big starts its answer with
        // status 200, but the caller must see 0.
        EXPECT_EQ(got->status, 0);
        EXPECT_FALSE(got->Answered());
        EXPECT_FALSE(got->error.empty());
    }
    // An error status is an answer, not a fault.
    std::optional<HttpResponse> got;
    client.Send(Get(server.Url("/status/429")), [&](const HttpResponse& a) { got = a; });
    ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
    EXPECT_TRUE(got->Answered());
    EXPECT_EQ(got->status, 429);
    EXPECT_EQ(got->headers["retry-after"], "3");
}

TEST(CurlHttpClientTest, TheConnectTimeoutAppliesWhenNoConnectionIsAccepted) {
    // A listener whose accept queue is full and never served: the handshake is never completed.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // With a backlog of 0, Linux queues a single finished connection. Nobody calls accept here, so
    // that place is never freed.
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Four connections are more than the queue holds. They are non-blocking because a blocking
        // connect would itself get stuck once the queue is full; their results do not matter.
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    CurlHttpClient client;
    HttpRequest r = Get("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/", 30);
    // The three limits are set apart on purpose: 0.3 s to connect, 10 s of polling, 30 s for the
    // whole request. An answer within the polling time can come only from the connect limit.
    r.connectTimeoutSeconds = 0.3;
    std::optional<HttpResponse> got;
    client.Send(r, [&](const HttpResponse& answer) { got = answer; });
    // EXPECT rather than ASSERT, so that a failure still reaches the lines that close the sockets;
    // the `if (got)` below guards the read for the same reason.
    EXPECT_TRUE(PollUntil(
        client, [&] { return got.has_value(); }, 10))
        << "the 30 s request timeout was waited";
    if (got) {
        EXPECT_EQ(got->fault, HttpFault::Timeout) << got->error;
    }
    for (const int f : fillers) ::close(f);
    ::close(fd);
}

TEST(CurlHttpClientTest, ACancelledRequestStopsAndNeverCallsBack) {
    LoopbackServer server;
    CurlHttpClient client({.maxParallel = 1});
    bool hungCalled = false;
    const auto id =
        client.Send(Get(server.Url("/hang"), 60), [&](const HttpResponse&) { hungCalled = true; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until the server has read the request, so that the cancel hits a transfer under way
    // and not one still in the queue.
    while (server.Requests() < 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    client.Cancel(id);
    // Cancel lowers the count at once; no Poll is needed in between.
    EXPECT_EQ(client.Pending(), 0u);
    // With one transfer at a time, the next request runs only if the hanging one really stopped.
    std::optional<HttpResponse> got;
    client.Send(Get(server.Url("/echo")), [&](const HttpResponse& a) { got = a; });
    ASSERT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
    EXPECT_EQ(got->status, 200);
    // The server counts the hang-up on its own thread, a little after the client closes the
    // connection, so this has to wait for it.
    EXPECT_TRUE(PollUntil(client, [&] { return server.ClosedByClient() == 1; }));
    // Checked last, after many polls that could have delivered a late callback.
    EXPECT_FALSE(hungCalled);
}

TEST(CurlHttpClientTest, AnAnswerThatArrivedBeforeTheCancelIsNotDelivered) {
    LoopbackServer server;
    CurlHttpClient client;
    bool called = false;
    const auto id = client.Send(Get(server.Url("/echo")), [&](const HttpResponse&) { called = true; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Requests() < 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Leaves time for the answer to reach the client. There is no Poll up to the cancel, so the
    // answer can only be waiting for delivery.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client.Cancel(id);
    // This is where the waiting answer would be handed over if Cancel had not dropped it.
    client.Poll();
    EXPECT_FALSE(called);
}

TEST(CurlHttpClientTest, DestroyingTheClientStopsTransfersUnderWay) {
    LoopbackServer server;
    // Declared outside the inner block so that it outlives the client: a callback made during
    // destruction would still write to a living variable and be caught by the check.
    bool called = false;
    {
        CurlHttpClient client;
        // The 60 s limit is far longer than the 10 s wait below, so a closed connection is the
        // destructor's work and not a timeout.
        client.Send(Get(server.Url("/hang"), 60), [&](const HttpResponse&) { called = true; });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.Requests() < 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(called);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.ClosedByClient() < 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.ClosedByClient(), 1) << "the connection was closed, not left hanging";
}

}  // namespace
}  // namespace tess
