// The API as a hostile client meets it, through the real server on loopback: requests without the
// rights they need, smuggled, oversized and slow requests, nesting bombs and huge numbers, compressed
// logs that expand past the limit, odd names, replayed requests and secrets looked for in every log.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "RawClient.h"
#include "server/support/ServerHarness.h"
#include "server/tournament/Crypto.h"
#include "server/tournament/LogCodec.h"

using namespace tess::test;
using nlohmann::json;

namespace {

// Sends hostile, malformed, oversized, slow and repeated requests to a running server, and checks
// both the answers and, through SQL or later requests, that refused ones changed nothing. The
// tests share one server and one database, set up once for the suite, so each makes players of its
// own. Some counts cover a whole table: the tests that expect match_logs to be empty have to run
// before another test stores a log, which the order of declaration gives. Ordinary requests go
// through ServerHarness, while RawClient sends bytes that a proper HTTP client would not produce.
constexpr auto kSecond = std::chrono::milliseconds(1000);

// The space is reserved once, so that building the largest inputs does not copy the text again and
// again as it grows. A count of 0 gives an empty string.
std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Every file the harness's processes wrote, whole.
std::string AllLogs(const ServerHarness& server) {
    std::string all;
    // Only the folder itself is read, not folders inside it, and the order of the files is
    // unspecified. The joined text is therefore good for searching, not for reading events in
    // sequence.
    for (const auto& e : std::filesystem::directory_iterator(server.Folder()))
        if (e.path().extension() == ".log") {
            // Binary mode keeps the bytes as they were written, so a search sees exactly what is
            // in the file.
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            all += ss.str();
        }
    return all;
}

// The server and the tournament id are static because googletest makes a new fixture object for
// each test; ordinary members would be lost between tests.
class AttackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // No worker: submissions stay as they were stored, so answers can be compared whole. No rate
        // limits: these tests send many requests from one address on purpose (FloodTest has its own).
        server_ = new ServerHarness({.workers = 0,
                                     .serveArgs = {"--read-timeout-ms", "1000", "--max-body-bytes", "300000",
                                                   "--max-log-bytes", "1000000", "--guests-per-address", "0",
                                                   "--rate-per-address", "0", "--rate-per-token", "0"}});
        // No fee is given, and the first test relies on that: Ann joins this tournament and her
        // balance must still be 500 afterwards.
        const auto t = server_->Admin({"create-tournament", "--name", "Open", "--format", "practice"});
        practice_ = std::to_string(t["id"].get<int64_t>());
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // The match id is held as text because its users paste it into paths and SQL.
    struct Started {
        std::string match, ticket;
    };
    // Joins and then starts a match, so the caller gets one in play with its ticket. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // failure, a field missing from the answer comes back as match "0" or an empty ticket, and the
    // caller goes on. Each new match needs its own key.
    static Started Start(const std::string& token, const std::string& tournament, const std::string& key) {
        const auto j = server_->Post("/v1/tournaments/" + tournament + "/join", {{"clientKey", key}}, token);
        EXPECT_EQ(j.status, 200) << j.raw;
        Started s{std::to_string(j.body.value("match", int64_t(0))), ""};
        const auto st = server_->Post("/v1/matches/" + s.match + "/start", json::object(), token);
        EXPECT_EQ(st.status, 200) << st.raw;
        s.ticket = st.body.value("ticket", "");
        return s;
    }
    static int Port() { return std::stoi(server_->BaseUrl().substr(server_->BaseUrl().rfind(':') + 1)); }
    static ServerHarness* server_;
    static std::string practice_;
};
ServerHarness* AttackTest::server_ = nullptr;
std::string AttackTest::practice_;

// Each of a player's endpoints without a token, with a garbage one, with a signed-out one and, for what
// is another's, with another player's; and the operator's actions, which no token reaches over HTTP.
TEST_F(AttackTest, EveryEndpointRefusesWhoMayNotUseIt) {
    auto [ann, annId] = server_->Player("Ann", 500);
    auto [bob, bobId] = server_->Player("Bob", 500);
    const auto signedOut = server_->Player("Gone", 0).first;
    // The token is a real one that worked for this very request, so the signed-out caller below
    // tests a token that was ended, not one that never existed.
    ASSERT_EQ(server_->Request("DELETE", "/v1/sessions/current", "", signedOut).status, 200);
    const auto annMatch = Start(ann, practice_, "ann-1");
    const std::string m = "/v1/matches/" + annMatch.match;
    // The ticket is Ann's own, issued for this match, so a refused submission has to be refused
    // because of the caller.
    const std::string submit = SubmitBody(annMatch.ticket, 10, "a log\n").dump();

    struct Endpoint {
        std::string method, path, body;
        bool annsOwn;  // names something of Ann's: Bob is refused too
    };
    const std::vector<Endpoint> endpoints = {
        {"GET", "/v1/me", "", false},
        {"POST", "/v1/me/password", json{{"password", "a-new-password"}}.dump(), false},
        {"DELETE", "/v1/sessions/current", "", false},
        {"GET", "/v1/tournaments/" + practice_ + "/leaderboard", "", false},
        {"POST", "/v1/tournaments/" + practice_ + "/join", json{{"clientKey", "probe"}}.dump(), false},
        {"GET", m, "", true},
        {"POST", m + "/start", "{}", true},
        {"POST", m + "/score", json{{"score", 5}}.dump(), true},
        {"POST", m + "/submit", submit, true},
        {"POST", m + "/abandon", "{}", true},
    };
    // annsOwnOnly marks a caller who is properly signed in and therefore may use the general
    // endpoints; such a caller is tried only on what belongs to Ann.
    struct Caller {
        const char* who;
        std::string authorization;  // the whole header; "" for none
        bool annsOwnOnly;
        long status;
        const char* code;
    };
    // The altered token differs from Ann's in its last character alone: an 'A' becomes 'B' and
    // anything else becomes 'A', so it can never come out unchanged.
    const std::vector<Caller> callers = {
        {"no token", "", false, 401, "unauthorized"},
        {"another scheme", "Authorization: Basic " + tess::server::Crypto::Base64("Ann:" + ann), false, 401,
         "unauthorized"},
        {"an empty bearer", "Authorization: Bearer ", false, 401, "unauthorized"},
        {"a garbage token", "Authorization: Bearer " + std::string(40, 'A'), false, 401, "unauthorized"},
        {"a token too long to be one", "Authorization: Bearer " + std::string(5000, 'A'), false, 401,
         "unauthorized"},
        {"a signed-out token", "Authorization: Bearer " + signedOut, false, 401, "unauthorized"},
        {"Ann's token with a byte changed",
         "Authorization: Bearer " + ann.substr(0, ann.size() - 1) + (ann.back() == 'A' ? "B" : "A"), false,
         401, "unauthorized"},
        {"another player's token", "Authorization: Bearer " + bob, true, 403, "forbidden"},
    };
    for (const auto& c : callers) {
        for (const auto& e : endpoints) {
            // Bob skips the endpoints that act on the caller's own account. They would succeed for
            // him, and DELETE on the current session would end the token that later checks use.
            if (c.annsOwnOnly && !e.annsOwn) continue;
            std::vector<std::string> headers;
            if (!c.authorization.empty()) headers.push_back(c.authorization);
            // The token argument stays empty and the whole header is passed instead, which lets a
            // caller use another scheme. For the caller without a token no Authorization header is
            // added at all.
            const auto a = server_->Request(e.method, e.path, e.body, "", headers);
            EXPECT_EQ(a.status, c.status)
                << c.who << ": " << e.method << ' ' << e.path << ": " << a.raw.substr(0, 200);
            // A body that is not a JSON object yields an empty code, so the comparison fails with
            // a message instead of an exception from the lookup.
            EXPECT_EQ(a.body.is_object() ? a.body["error"].value("code", "") : "", c.code)
                << c.who << ": " << e.path;
        }
    }
    // Nothing of Ann's moved: her match is as she left it, her wallet whole, her token still hers.
    const auto mine = server_->Get(m, ann);
    // A state of "playing" shows that neither the submission nor the abandon went through; the two
    // counts below rule out a stored log and a recorded score.
    EXPECT_EQ(mine.body["state"], "playing") << mine.raw;
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM match_logs"), "0");
    EXPECT_EQ(server_->Sql("SELECT cardinality(running_scores) FROM matches WHERE id = " + annMatch.match),
              "0");
    const auto me = server_->Get("/v1/me", ann).body;
    EXPECT_EQ(me["id"], annId);
    EXPECT_EQ(me["balance"], 500);
    // Bob's own wallet answers Bob's: no request names another player's.
    EXPECT_EQ(server_->Get("/v1/me", bob).body["id"], bobId);
    // The player parameter must have no effect: the wallet shown is chosen by the token.
    EXPECT_EQ(server_->Get("/v1/me?player=" + std::to_string(annId), bob).body["id"], bobId);

    // The operator's actions (credits, payouts, closing, approving) are the admin tool's, over the
    // database: a player's token finds no route to any of them.
    const std::vector<std::pair<std::string, std::string>> operatorAsks = {
        {"POST", "/v1/tournaments"},
        {"POST", "/v1/tournaments/" + practice_ + "/close"},
        {"DELETE", "/v1/tournaments/" + practice_},
        {"POST", "/v1/players/" + std::to_string(annId) + "/credit"},
        {"POST", "/v1/admin/credit"},
        {"GET", "/v1/admin/flagged"},
        {"POST", "/v1/matches/" + annMatch.match + "/approve"},
        {"GET", "/v1/players/" + std::to_string(annId) + "/ledger"},
    };
    // One body carries the fields of several actions, so the same text can be sent to each path.
    const std::string ask = json{{"player", annId}, {"amount", 1000000}, {"tournament", practice_}}.dump();
    for (const auto& [method, path] : operatorAsks) {
        const auto a = server_->Request(method, path, ask, bob);
        // Either answer will do: 404 for a path that has no route, 405 for a path that exists
        // under another method.
        EXPECT_TRUE(a.status == 404 || a.status == 405) << method << ' ' << path << ": " << a.status << a.raw;
        EXPECT_TRUE(a.body.is_object() && a.body.contains("error")) << path;
    }
    // The balances are read again because the credit requests above asked for 1000000 coins; both
    // must still be at 500.
    EXPECT_EQ(server_->Get("/v1/me", ann).body["balance"], 500);
    EXPECT_EQ(server_->Get("/v1/me", bob).body["balance"], 500);
    EXPECT_EQ(server_->Get("/v1/tournaments/" + practice_).body["state"], "open");
}

// Requests framed two ways at once, folded headers and oversized parts: each is refused with 400 or 413
// and the connection closed, so nothing hidden inside one is ever read as a request of its own.
TEST_F(AttackTest, SmuggledAndOversizedRequestsAreRefusedAndNothingInsideRuns) {
    // A complete, well-formed request placed behind the doubtful ones. A server that ended the
    // outer request too early would read this next and create the player "Smuggled", whose absence
    // is checked after the loop.
    const std::string smuggled = RawClient::Request("POST", "/v1/players", json{{"name", "Smuggled"}}.dump());
    const std::string body = json{{"name", "Outer"}}.dump();
    // closes is false only where the framing itself is valid and just the body is refused; the
    // connection can then go on being used.
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        const char* code;
        bool closes = true;
    };
    // Some sizes are worked out to fall just past a limit. In the folded case the "0\r\n\r\n" is 5
    // bytes, so a length of 5 + smuggled.size() makes everything after the header one body, which
    // is not JSON. The overflowing chunk size has 18 hex digits, or 72 bits, more than a 64-bit
    // number holds. Five chunks of hex 10000 make 5 * 65536 = 327680 bytes, over the limit of
    // 300000, where four would make 262144 and pass.
    const std::vector<Case> cases = {
        {"Content-Length with Transfer-Encoding",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nTransfer-Encoding: "
         "chunked\r\n\r\n0\r\n\r\n" +
             smuggled,
         400, "bad_request"},
        {"Transfer-Encoding with Content-Length",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nContent-Length: "
         "200\r\n\r\n0\r\n\r\n" +
             smuggled,
         400, "bad_request"},
        {"two Content-Lengths",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nContent-Length: 0\r\n\r\n" + body + smuggled,
         400, "bad_request"},
        {"a Content-Length list of two lengths",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) +
             ", 0\r\n\r\n" + body + smuggled,
         400, "bad_request"},
        {"a chunked coding that is not last",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n" +
             smuggled,
         400, "bad_request"},
        {"Transfer-Encoding twice",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: "
         "x\r\n\r\n0\r\n\r\n" +
             smuggled,
         400, "bad_request"},
        // A folded line continues the field before it (its fold read as a space, as HTTP allows): the
        // Transfer-Encoding in it is text of X-Note, and the body is what Content-Length says, all of it.
        {"a folded Transfer-Encoding",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(5 + smuggled.size()) +
             "\r\nX-Note: a\r\n Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled,
         400, "malformed_json", false},
        {"a space before the colon",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nTransfer-Encoding : chunked\r\nContent-Length: 0\r\n\r\n" +
             smuggled,
         400, "bad_request"},
        {"a bare LF line end", "POST /v1/players HTTP/1.1\nHost: t\nContent-Length: 0\n\n" + smuggled, 400,
         "bad_request"},
        {"a chunk size that overflows",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n" +
             smuggled,
         400, "bad_request"},
        {"a header of 20,000 bytes",
         "GET /v1/health HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(20000, 'b') + "\r\n\r\n", 400,
         "bad_request"},
        {"100,000 header fields",
         "GET /v1/health HTTP/1.1\r\nHost: t\r\n" + Repeat("X-A: b\r\n", 100000) + "\r\n", 400,
         "bad_request"},
        {"a target of 20,000 bytes", "GET /v1/" + std::string(20000, 'p') + " HTTP/1.1\r\nHost: t\r\n\r\n",
         400, "bad_request"},
        {"a body over the limit",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nContent-Length: 300001\r\n\r\n" + std::string(300001, ' '),
         413, "too_large"},
        {"chunks over the limit",
         "POST /v1/players HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n" +
             Repeat("10000\r\n" + std::string(65536, ' ') + "\r\n", 5) + "0\r\n\r\n",
         413, "too_large"},
    };
    for (const auto& c : cases) {
        // Each case has its own connection, since the server closes nearly all of them after the
        // answer.
        RawClient client(Port());
        client.Send(c.bytes);
        const auto a = client.Receive();
        // This has to be an ASSERT: the lines after it dereference the answer.
        ASSERT_TRUE(a) << c.what << ": no answer";
        EXPECT_EQ(a->status, c.status) << c.what << ": " << a->body;
        EXPECT_EQ(a->Code(), c.code) << c.what << ": " << a->body;
        size_t extra = 0;
        // A connection that should close gets up to three seconds to do so. One that should stay
        // open is watched for half a second, which also leaves time for an unwanted second answer
        // to arrive and be counted in extra.
        EXPECT_EQ(client.ClosedWithin(c.closes ? 3 * kSecond : kSecond / 2, &extra), c.closes) << c.what;
        EXPECT_EQ(extra, 0u) << c.what << ": a second answer came";
    }
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM players WHERE name IN ('Smuggled', 'Outer')"), "0");
    // The same request framed once is taken, on a connection that stays open.
    RawClient client(Port());
    const auto a =
        client.Exchange(RawClient::Request("POST", "/v1/players", json{{"name", "Framed"}}.dump()));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 201) << a->body;
    // The second request uses the same client, so its answer proves that the connection outlived
    // the first.
    EXPECT_EQ(client.Exchange(RawClient::Request("GET", "/v1/health"))->status, 200);
}

// Clients that send a byte a second are cut off by the read time limit, and meanwhile (more of them
// than the server has threads) everyone else is answered.
TEST_F(AttackTest, ASlowClientIsCutOffAndHoldsNoThreadMeanwhile) {
    // sent is the position reached in bytes, counting a header sent in one piece, so it can be
    // compared with the size of the whole request.
    struct Slow {
        std::string bytes;
        bool cutOff = false;
        size_t sent = 0;
        double seconds = 0;
    };
    // The vector has its full size before a thread starts and is not resized later, so the
    // references the threads take stay valid. Each thread writes only its own element and the
    // results are read after the joins, so no lock is needed.
    std::vector<Slow> slow(8);
    for (size_t i = 0; i < slow.size(); ++i)
        slow[i].bytes = i % 2 ? RawClient::Request("GET", "/v1/tournaments")
                              : RawClient::Request("POST", "/v1/players",
                                                   json{{"name", "Slow" + std::to_string(i)}}.dump());
    // Half trickle the header, half send the header at once and trickle the body.
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it while the threads run; the rest
    // is captured by reference and outlives them.
    for (size_t i = 0; i < slow.size(); ++i) {
        threads.emplace_back([&, i] {
            auto& s = slow[i];
            RawClient client(Port());
            const auto start = std::chrono::steady_clock::now();
            size_t at = 0;
            if (i % 2 == 0) {
                // Adding 4 steps over the blank line that ends the header, so the trickle begins
                // at the first byte of the body.
                at = s.bytes.find("\r\n\r\n") + 4;
                client.Send(std::string_view(s.bytes).substr(0, at));
            }
            // Waiting up to a second for the close is also what sets the pace of one byte a
            // second. The body {"name":"Slow0"} has 16 bytes and would take about 16 seconds, far
            // longer than the read limit of 1000 ms allows.
            for (; at < s.bytes.size(); ++at) {
                if (!client.Send(std::string_view(s.bytes).substr(at, 1))) break;
                if (client.ClosedWithin(kSecond)) break;
            }
            s.sent = at;
            // Leaving the loop early means that a send failed or the close was seen. If every byte
            // went out, the connection is looked at once more for a close that came just after the
            // last one.
            s.cutOff = at < s.bytes.size() || client.ClosedWithin(100 * std::chrono::milliseconds(1));
            s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    }
    int served = 0, asked = 0;
    // Three seconds cover the time in which the slow clients are still held as well as the moment
    // they are cut off.
    const auto until = std::chrono::steady_clock::now() + 3 * kSecond;
    while (std::chrono::steady_clock::now() < until) {
        // A new connection each round means that the server has to accept and serve it while the
        // slow ones are still open.
        RawClient client(Port());
        const auto a = client.Exchange(RawClient::Request("GET", "/v1/tournaments"));
        ++asked;
        if (a && a->status == 200) ++served;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The threads are joined before any check: their results are not complete earlier, and
    // destroying a thread that was not joined ends the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(served, asked);
    // More than 10 rounds in about three seconds means that a round took under 300 ms on average,
    // its 50 ms pause included. Served alone would not show this, since a few late answers could
    // also all be 200.
    EXPECT_GT(asked, 10);
    for (size_t i = 0; i < slow.size(); ++i) {
        EXPECT_TRUE(slow[i].cutOff) << i;
        // A request is given the limit once to begin and once to arrive: two seconds here, then it goes.
        EXPECT_LT(slow[i].sent, slow[i].bytes.size())
            << i << " sent everything in " << slow[i].seconds << " s";
    }
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM players WHERE name LIKE 'Slow%'"), "0");
}

// Deeply nested JSON and numbers no field can hold: refused as what they are, and the server goes on.
TEST_F(AttackTest, NestingBombsAndHugeNumbersAreRefused) {
    const auto token = server_->Player("Numbers", 0).first;
    // The match is left in play so that the score requests reach the check of the number itself,
    // and so that the valid score at the end is taken.
    const auto match = Start(token, practice_, "numbers").match;
    const std::string score = "/v1/matches/" + match + "/score";
    const size_t depth = 100000;
    // The code tells two refusals apart: malformed_json for a body that cannot be read as a
    // request, invalid_field for one that can but holds a value the field does not take.
    // nlohmann::json reads an integer too big for 64 bits as a double, so 25 digits still parse
    // and fail at the field, while 1e400 and 100,000 digits exceed a double too and fail in the
    // parser.
    struct Case {
        const char* what;
        std::string method, path, body;
        long status;
        const char* code;
    };
    // Several numbers would look harmless if they were cut to a fixed width. In 64 bits the limit
    // 18446744073709551617, which is 2^64 + 1, would become 1, and the tournament id 2^64 would
    // become 0; in a signed 32-bit number the score 2147483648 would turn negative. The expected
    // refusals show that the range is checked on the value as it was sent.
    const std::vector<Case> cases = {
        {"an array nested 100,000 deep, unclosed", "POST", "/v1/players", std::string(depth, '['), 400,
         "malformed_json"},
        {"an array nested 100,000 deep", "POST", "/v1/players",
         std::string(depth, '[') + std::string(depth, ']'), 400, "malformed_json"},
        {"a name nested 100,000 deep", "POST", "/v1/players",
         "{\"name\":" + std::string(depth, '[') + std::string(depth, ']') + "}", 400, "invalid_field"},
        {"objects nested 30,000 deep", "POST", "/v1/players",
         Repeat("{\"a\":", 30000) + "1" + std::string(30000, '}'), 400, "invalid_field"},
        {"a 100,000-digit integer", "POST", score, "{\"score\":" + std::string(100000, '9') + "}", 400,
         "malformed_json"},
        {"a 25-digit integer", "POST", score, "{\"score\":1234567890123456789012345}", 400, "invalid_field"},
        {"1e400", "POST", score, "{\"score\":1e400}", 400, "malformed_json"},
        {"2^63", "POST", score, "{\"score\":9223372036854775808}", 400, "invalid_field"},
        {"2^64 - 1", "POST", score, "{\"score\":18446744073709551615}", 400, "invalid_field"},
        {"-2^63 - 1", "POST", score, "{\"score\":-9223372036854775809}", 400, "invalid_field"},
        {"-2^63", "POST", score, "{\"score\":-9223372036854775808}", 400, "invalid_field"},
        {"2^31", "POST", score, "{\"score\":2147483648}", 400, "invalid_field"},
        {"one above the most a match scores", "POST", score, "{\"score\":100000001}", 400, "invalid_field"},
        {"a fraction", "POST", score, "{\"score\":1.5}", 400, "invalid_field"},
        {"a number as text", "POST", score, "{\"score\":\"5\"}", 400, "invalid_field"},
        {"NaN", "POST", score, "{\"score\":NaN}", 400, "malformed_json"},
        {"a huge match id", "GET", "/v1/matches/99999999999999999999999", "", 404, "not_found"},
        {"a negative match id", "GET", "/v1/matches/-1", "", 404, "not_found"},
        {"a huge tournament id", "POST", "/v1/tournaments/18446744073709551616/join", "{\"clientKey\":\"k\"}",
         404, "not_found"},
        {"a huge limit", "GET", "/v1/tournaments/" + practice_ + "/leaderboard?limit=18446744073709551617",
         "", 400, "invalid_field"},
        {"a client key of 100,000 bytes", "POST", "/v1/tournaments/" + practice_ + "/join",
         json{{"clientKey", std::string(100000, 'k')}}.dump(), 400, "invalid_field"},
        {"a client key that is an object", "POST", "/v1/tournaments/" + practice_ + "/join",
         "{\"clientKey\":" + Repeat("{\"k\":", 1000) + "1" + std::string(1000, '}') + "}", 400,
         "invalid_field"},
    };
    for (const auto& c : cases) {
        const auto a = server_->Request(c.method, c.path, c.body, token);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw.substr(0, 200);
        EXPECT_EQ(a.body.is_object() ? a.body["error"].value("code", "") : "", c.code) << c.what;
    }
    // The join's key as a header is held to the length the body's is.
    std::string longKey;
    // Gives 5000 printable characters without a space or a control character, so the header is
    // well formed and only its length is wrong. 7919 leaves 89 when divided by 90, so the text
    // runs '!', 'z', 'y' and on down through all 90 characters before it repeats. The largest
    // product, 4999 * 7919, is about 39.6 million and fits an int.
    for (int i = 0; i < 5000; ++i) longKey += static_cast<char>('!' + (i * 7919) % 90);
    // 101 is one past the longest key taken, as the request with 100 characters below shows.
    for (const std::string& key : {std::string(101, 'k'), longKey}) {
        const auto a = server_->Request("POST", "/v1/tournaments/" + practice_ + "/join", "{}", token,
                                        {"Idempotency-Key: " + key});
        EXPECT_EQ(a.status, 400) << key.size() << " bytes: " << a.raw.substr(0, 200);
        EXPECT_EQ(a.body.is_object() ? a.body["error"].value("code", "") : "", "invalid_field") << key.size();
    }
    EXPECT_EQ(server_
                  ->Request("POST", "/v1/tournaments/" + practice_ + "/join", "{}", token,
                            {"Idempotency-Key: " + std::string(100, 'k')})
                  .status,
              200);
    // This has to come before the valid score on the next line, because it shows that none of the
    // refused scores was recorded.
    EXPECT_EQ(server_->Sql("SELECT cardinality(running_scores) FROM matches WHERE id = " + match), "0");
    // The highest score taken, one below the 100000001 refused above.
    EXPECT_EQ(server_->Post(score, {{"score", 100000000}}, token).status, 200);
    EXPECT_EQ(server_->Get("/v1/health").status, 200);
}

// Logs that are not base64 of one whole gzip stream, or expand past the limit however small they
// travel: refused before anything is stored.
TEST_F(AttackTest, CompressedLogsThatExpandPastTheLimitOrAreNotGzipAreRefused) {
    const auto token = server_->Player("Zipper", 0).first;
    const auto s = Start(token, practice_, "zip");
    // Has to equal the --max-log-bytes the server was started with; the cases at and just past the
    // limit are built from it.
    const size_t limit = 1000000;
    const auto gz = [](const std::string& text) { return tess::server::LogCodec::Compress(text); };
    // A short, valid stream that the damaged cases cut, extend or alter, so each differs from an
    // acceptable log in one way.
    const std::string small = gz("{\"a\":1}\n");
    struct Case {
        const char* what;
        std::string log;  // as sent: base64
        long status;
        const char* code;
    };
    using tess::server::Crypto;
    // The cuts follow the gzip layout: a 10-byte header, the deflate data, then 4 bytes of
    // checksum and 4 of length. Dropping 6 bytes leaves a broken trailer, replacing the 4 bytes at
    // size - 8 changes only the checksum, and substr(10, size - 18) keeps the deflate data alone.
    // The two members hold 500001 bytes each, within the limit singly but 1000002 together; they
    // are refused with 400, as not one stream, and not with 413.
    const std::vector<Case> cases = {
        {"one byte past the limit", Crypto::Base64(gz(std::string(limit + 1, 'a'))), 413, "log_too_large"},
        {"100 MB of zeros in 100 kB", Crypto::Base64(gz(std::string(100u << 20, '\0'))), 413,
         "log_too_large"},
        {"two members past the limit together",
         Crypto::Base64(gz(std::string(limit / 2 + 1, 'a')) + gz(std::string(limit / 2 + 1, 'a'))), 400,
         "invalid_field"},
        {"a whole stream with bytes after it", Crypto::Base64(small + "trailing"), 400, "invalid_field"},
        {"a truncated stream", Crypto::Base64(small.substr(0, small.size() - 6)), 400, "invalid_field"},
        {"a stream with its checksum changed",
         Crypto::Base64(small.substr(0, small.size() - 8) + "\1\2\3\4" + small.substr(small.size() - 4)), 400,
         "invalid_field"},
        {"raw deflate without the gzip wrapper", Crypto::Base64(small.substr(10, small.size() - 18)), 400,
         "invalid_field"},
        {"an empty log", Crypto::Base64(gz("")), 400, "invalid_field"},
        {"not base64", "!!!not base64!!!", 400, "invalid_field"},
        {"base64 with a line break", Crypto::Base64(small).insert(4, "\n"), 400, "invalid_field"},
        {"an empty string", "", 400, "invalid_field"},
    };
    for (const auto& c : cases) {
        // Ticket and score are good in every case, so only the log can be the reason for a
        // refusal. The same ticket serves throughout, and the accepted submission at the end shows
        // that the refusals did not use it up.
        const json body = {{"ticket", s.ticket}, {"score", 1}, {"log", c.log}};
        const auto a = server_->Post("/v1/matches/" + s.match + "/submit", body, token);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw.substr(0, 200);
        EXPECT_EQ(a.body.is_object() ? a.body["error"].value("code", "") : "", c.code) << c.what;
    }
    EXPECT_EQ(server_->Get("/v1/matches/" + s.match, token).body["state"], "playing");
    // Counts the whole table, so it has to stand before the submission below, which does store a
    // log.
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM match_logs"), "0");
    // Right at the limit is taken.
    const auto a = server_->Post(
        "/v1/matches/" + s.match + "/submit",
        {{"ticket", s.ticket}, {"score", 1}, {"log", Crypto::Base64(gz(std::string(limit, 'a')))}}, token);
    // The limit is inclusive: exactly 1000000 bytes are taken, while 1000001 were refused above.
    EXPECT_EQ(a.status, 202) << a.raw;
}

// Names built to break a query, a terminal or a page, and names far too long: stored exactly as
// given when they can be shown, refused when they cannot; sign-in takes them as plain text too.
TEST_F(AttackTest, NamesWithSqlControlCharactersAndHugeUnicodeAreHandledAsText) {
    // There is no expected code here, because a refusal may come from the JSON parser or from the
    // rule for names.
    struct Case {
        const char* what;
        std::string body;  // the request body, raw: some of these only JSON escapes can carry
        long status;
    };
    const std::string cat = "\xf0\x9f\x90\xb1";  // U+1F431, four bytes
    // The control characters are sent as JSON escapes, so the parser accepts them and the name
    // check has to refuse them. 24 four-byte characters, 96 bytes, are taken and 25 are not. The
    // combining marks make 10,000 characters that show as a single letter. In the overlong case
    // the literal is split before the B because a hex escape takes in every hex digit that
    // follows, and \xaf would otherwise swallow it.
    const std::vector<Case> cases = {
        {"a quote that ends a string", json{{"name", "a' OR '1'='1"}}.dump(), 201},
        {"a statement after a quote", json{{"name", "x'); DROP TABLE x;--"}}.dump(), 201},
        {"a backslash and a quote", json{{"name", "\\'; SELECT 1; --"}}.dump(), 201},
        {"a dollar quote", json{{"name", "$$; DELETE $$"}}.dump(), 201},
        {"format directives", json{{"name", "%s%n%x%d"}}.dump(), 201},
        {"a LIKE pattern", json{{"name", "%_%"}}.dump(), 201},
        {"24 four-byte characters", json{{"name", Repeat(cat, 24)}}.dump(), 201},
        {"25 four-byte characters", json{{"name", Repeat(cat, 25)}}.dump(), 400},
        {"10,000 two-byte characters", json{{"name", Repeat("\xc3\xa9", 10000)}}.dump(), 400},
        {"10,000 four-byte characters", json{{"name", Repeat(cat, 10000)}}.dump(), 400},
        {"10,000 combining marks on one letter", json{{"name", "a" + Repeat("\xcc\x81", 9999)}}.dump(), 400},
        {"a NUL", "{\"name\":\"A\\u0000B\"}", 400},
        {"a bell", "{\"name\":\"A\\u0007B\"}", 400},
        {"a tab", "{\"name\":\"A\\tB\"}", 400},
        {"a line feed", "{\"name\":\"A\\nB\"}", 400},
        {"a carriage return", "{\"name\":\"A\\rB\"}", 400},
        {"an escape sequence", "{\"name\":\"A\\u001b[31mB\"}", 400},
        {"DEL", "{\"name\":\"A\\u007fB\"}", 400},
        {"a C1 control", "{\"name\":\"A\\u0085B\"}", 400},
        {"a lone surrogate", "{\"name\":\"A\\ud800B\"}", 400},
        {"an overlong encoding",
         "{\"name\":\"A\xc0\xaf"
         "B\"}",
         400},
    };
    for (const auto& c : cases) {
        const auto a = server_->Request("POST", "/v1/players", c.body);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw.substr(0, 200);
        if (c.status == 201) {
            // The body is parsed to get the name with its escapes resolved; the raw text would not
            // equal what the server returns.
            const auto sent = json::parse(c.body)["name"].get<std::string>();
            EXPECT_EQ(a.body["name"], sent) << c.what;
            // Reading the name again with the new token shows what was stored, not just what the
            // first answer repeated.
            EXPECT_EQ(server_->Get("/v1/me", a.body.value("token", "")).body["name"], sent) << c.what;
        } else {
            EXPECT_TRUE(a.body.is_object() && a.body["error"].is_object())
                << c.what << ": " << a.raw.substr(0, 200);
            // A refusal that repeated one of the 10,000-character names would be far longer than
            // 1000 bytes.
            EXPECT_LT(a.raw.size(), 1000u) << c.what << ": the refusal echoes what it refused";
        }
    }
    // The schema and every row are still there.
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM players WHERE name = 'a'' OR ''1''=''1'"), "1");
    EXPECT_NE(server_->Sql("SELECT count(*) FROM players"), "0");
    // The first and last names belong to players made above, the other two to nobody. If a name
    // were used as a pattern, "%" would match every player; all four must end in the same 401.
    for (const std::string name : {"a' OR '1'='1", "' OR 1=1 --", "%", "%_%"}) {
        const auto a = server_->Post("/v1/sessions", {{"name", name}, {"password", "' OR '1'='1"}});
        EXPECT_EQ(a.status, 401) << name << a.raw;
    }
    // A name in another case is the same name, and an SQL-looking one is no exception.
    EXPECT_EQ(server_->Post("/v1/players", {{"name", "A' OR '1'='1"}}).body["error"]["code"], "name_taken");
}

// A join and a submission captured off the wire and sent again: the same answer, applied once.
TEST_F(AttackTest, ACapturedRequestSentAgainIsAnsweredTheSameAndAppliedOnce) {
    auto [token, id] = server_->Player("Replayer", 300);
    // The limits leave room for two real joins but not for every request: two joins sent four
    // times each are 8 requests, and charged separately they would cost 320 of the 300 coins and
    // pass the 5 attempts.
    const auto board =
        server_->Admin({"create-tournament", "--name", "Board", "--format", "leaderboard", "--fee", "40",
                        "--max-attempts", "5", "--hours", "1", "--prizes", "10000"});
    ASSERT_TRUE(board.contains("id")) << board.dump();
    const std::string join = "/v1/tournaments/" + std::to_string(board["id"].get<int64_t>()) + "/join";
    struct Join {
        const char* what;
        std::string body;
        std::vector<std::string> headers;
    };
    // The key can travel in the body or in a header, and both ways have to recognise a repeat.
    const std::vector<Join> joins = {
        {"a client key", json{{"clientKey", "captured-1"}}.dump(), {}},
        {"an Idempotency-Key header", "{}", {"Idempotency-Key: captured-2"}},
    };
    int64_t balance = 300;
    std::string match, ticket;
    for (const auto& j : joins) {
        const auto first = server_->Request("POST", join, j.body, token, j.headers);
        ASSERT_EQ(first.status, 200) << j.what << first.raw;
        // The fee is taken off once per key, outside the loop of repeats, so the expected balance
        // goes from 300 to 260 and then to 220.
        balance -= 40;
        for (int again = 0; again < 3; ++again) {
            const auto same = server_->Request("POST", join, j.body, token, j.headers);
            EXPECT_EQ(same.status, 200) << j.what;
            // The whole body is compared, so the repeat has to name the same match and not merely
            // succeed.
            EXPECT_EQ(same.body, first.body) << j.what;
        }
        EXPECT_EQ(server_->Get("/v1/me", token).body["balance"], balance) << j.what;
        // After the loop this holds the match of the second join, which is the one started and
        // submitted below.
        match = std::to_string(first.body["match"].get<int64_t>());
    }
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM matches WHERE player_id = " + std::to_string(id)), "2");
    // An entry transfer has the id 'entry:' followed by the match id, so the subquery picks out
    // the transfers for this player's matches: two, one per key.
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM transfers WHERE id LIKE 'entry:%' AND id IN (SELECT "
                           "'entry:' || id FROM matches "
                           "WHERE player_id = " +
                           std::to_string(id) + ")"),
              "2");

    const auto start = server_->Post("/v1/matches/" + match + "/start", json::object(), token);
    ASSERT_EQ(start.status, 200) << start.raw;
    // Starting again must return the same body, ticket included, so a client that lost the first
    // answer can still submit.
    EXPECT_EQ(server_->Post("/v1/matches/" + match + "/start", json::object(), token).body, start.body);
    const auto body = SubmitBody(start.body["ticket"], 120, "a captured log\n");
    const auto first = server_->Post("/v1/matches/" + match + "/submit", body, token);
    ASSERT_EQ(first.status, 202) << first.raw;
    for (int again = 0; again < 3; ++again) {
        const auto same = server_->Post("/v1/matches/" + match + "/submit", body, token);
        EXPECT_EQ(same.status, 202);
        EXPECT_EQ(same.body, first.body);
    }
    // Four identical submissions must leave one log and one job; a second job would have the match
    // checked twice.
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM match_logs WHERE match_id = " + match), "1");
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM jobs WHERE match_id = " + match), "1");
    // Neither the start nor the submissions may touch the wallet, so the balance is still the 220
    // left by the joins.
    EXPECT_EQ(server_->Get("/v1/me", token).body["balance"], balance);
}

// Tokens and passwords, given right or wrong, in headers, bodies or query strings: none of them is
// in any log line or in any refusal's text.
TEST_F(AttackTest, TokensAndPasswordsAreInNoLogAndNoRefusal) {
    // The texts are long and unusual, so a hit in a log or an answer cannot be there by chance.
    const std::string password = "Sekrit-Passw0rd-In-Clear";
    const std::string wrong = "Wr0ng-Guess-Of-The-Passw0rd";
    const std::string unknownsPassword = "Nobody-Has-This-Passw0rd";
    const auto made = server_->Post("/v1/players", {{"name", "Keeper"}});
    ASSERT_EQ(made.status, 201);
    const std::string token = made.body["token"];
    ASSERT_EQ(server_->Post("/v1/me/password", {{"password", password}}, token).status, 200);
    // Signing in gives a second token beside the one from the player's creation, so both ways of
    // handing out a token are covered.
    const auto signedIn = server_->Post("/v1/sessions", {{"name", "Keeper"}, {"password", password}});
    ASSERT_EQ(signedIn.status, 200);
    const std::string second = signedIn.body["token"];
    const std::string forged = "forged-" + std::string(36, 'Q');

    // Each request puts a secret in a different place: a wrong field value, a body cut off before
    // its closing brace, a password of the wrong type, a bearer header, a query string and a
    // header of its own. The broken bodies matter because a parser's error message may quote the
    // text it stopped at.
    std::vector<ServerHarness::Answer> refusals;
    refusals.push_back(server_->Post("/v1/sessions", {{"name", "Keeper"}, {"password", wrong}}));
    refusals.push_back(server_->Post("/v1/sessions", {{"name", "Nobody"}, {"password", unknownsPassword}}));
    refusals.push_back(
        server_->Post("/v1/me/password", {{"password", wrong + std::string(300, 'x')}}, token));
    refusals.push_back(server_->Post("/v1/me/password", {{"password", "short"}}, token));
    refusals.push_back(
        server_->Request("POST", "/v1/sessions", "{\"name\":\"Keeper\",\"password\":\"" + wrong + "\"", ""));
    refusals.push_back(server_->Request("POST", "/v1/sessions",
                                        "{\"name\":\"Keeper\",\"password\":[\"" + wrong + "\"]}", ""));
    refusals.push_back(server_->Get("/v1/me", forged));
    refusals.push_back(server_->Request("GET", "/v1/me?token=" + second + "&password=" + password, "", ""));
    refusals.push_back(server_->Request("GET", "/v1/nowhere?token=" + token, "", token));
    refusals.push_back(server_->Request("PUT", "/v1/me", "", token, {"X-Password: " + password}));
    {
        // And one refused by the HTTP layer before any handler sees it.
        RawClient client(Port());
        // The two different Content-Length values get the request refused while its header is
        // read, with the token in both the target and the Authorization header.
        client.Send("GET /v1/me?token=" + token + " HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer " + token +
                    "\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n");
        const auto a = client.Receive();
        ASSERT_TRUE(a);
        // The raw answer is put into the harness's form so that the loop below can treat it like
        // the others; the last field has nothing to hold and is left empty.
        refusals.push_back({a->status, a->json, a->body, {}});
    }
    const std::vector<std::string> secrets = {password, wrong, unknownsPassword, token, second, forged};
    for (size_t i = 0; i < refusals.size(); ++i) {
        // Makes sure that each request really was refused; a successful answer would say nothing
        // about the text of refusals.
        EXPECT_GE(refusals[i].status, 400) << i << ": " << refusals[i].raw;
        for (const auto& secret : secrets)
            EXPECT_EQ(refusals[i].raw.find(secret), std::string::npos)
                << i << " echoes a secret: " << refusals[i].raw;
    }
    const std::string logs = AllLogs(*server_);
    // Without this line the searches below would also pass on empty text, for example if the log
    // files had moved or changed their extension.
    ASSERT_NE(logs.find("/v1/sessions"), std::string::npos)
        << "the access log is not where it was looked for";
    for (const auto& secret : secrets)
        EXPECT_EQ(logs.find(secret), std::string::npos) << "a log holds " << secret;
    // Nor does the database hold a token or a password as it was given.
    for (const auto& secret : {password, token, second})
        EXPECT_EQ(server_->Sql("SELECT count(*) FROM players p JOIN sessions s ON s.player_id = p.id WHERE "
                               "p.password_hash LIKE '%" +
                               secret + "%' OR encode(s.token_hash, 'escape') LIKE '%" + secret + "%'"),
                  "0");
}

}  // namespace
