// What the server refuses and what it flags, each through the real HTTP API: every case is set up
// first, then the matches that must be verified are submitted together once the clock allows.
#include <gtest/gtest.h>

#include <thread>

#include "server/support/ServerHarness.h"

using namespace tess::test;
using nlohmann::json;

namespace {

const json ShortRules = {{"time", 3}};

struct Started {
    std::string match, ticket, token;
    uint64_t seed = 0;
    std::chrono::steady_clock::time_point at;
};

class RefusalsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new ServerHarness({.workers = 2,
                                     .workerArgs = {"--no-human-checks"},
                                     .serveArgs = {"--max-body-bytes", "300000", "--max-log-bytes", "1000000",
                                                   "--guests-per-address", "0"}});
        const auto t = server_->Admin({"create-tournament", "--name", "Practice", "--format", "practice", "--rules", ShortRules.dump()});
        practice_ = std::to_string(t["id"].get<int64_t>());
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static std::string NewToken(const std::string& name, int64_t coins = 0) { return server_->Player(name, coins).first; }
    static Started Start(const std::string& token, const std::string& tournament, const std::string& key) {
        auto j = server_->Post("/v1/tournaments/" + tournament + "/join", {{"clientKey", key}}, token);
        EXPECT_EQ(j.status, 200) << j.raw;
        Started s;
        s.match = std::to_string(j.body["match"].get<int64_t>());
        auto st = server_->Post("/v1/matches/" + s.match + "/start", json::object(), token);
        EXPECT_EQ(st.status, 200) << st.raw;
        s.at = std::chrono::steady_clock::now();
        s.ticket = st.body["ticket"];
        s.seed = st.body["seed"];
        s.token = token;
        return s;
    }
    static ServerHarness* server_;
    static std::string practice_;
};
ServerHarness* RefusalsTest::server_ = nullptr;
std::string RefusalsTest::practice_;

TEST_F(RefusalsTest, RequestsThatAreRefused) {
    const auto ann = NewToken("Ann");
    const auto bob = NewToken("Bob");
    const auto annMatch = Start(ann, practice_, "refuse-1");
    const auto bobMatch = Start(bob, practice_, "refuse-2");
    const auto honest = RecordAutoplay(annMatch.seed, ShortRules, annMatch.match);

    struct Case {
        const char* what;
        std::string method, path, body, token;
        long status;
        const char* code;
    };
    const std::string huge(400000, 'a');
    const std::string bomb = SubmitBody(annMatch.ticket, 1, std::string(3u << 20, ' ')).dump();
    const std::vector<Case> cases = {
        {"no token", "GET", "/v1/me", "", "", 401, "unauthorized"},
        {"an unknown token", "GET", "/v1/me", "", "not-a-token", 401, "unauthorized"},
        {"another player's match", "POST", "/v1/matches/" + annMatch.match + "/start", "{}", bob, 403, "forbidden"},
        {"another player's ticket", "POST", "/v1/matches/" + bobMatch.match + "/submit",
         SubmitBody(annMatch.ticket, honest.score, honest.log).dump(), bob, 403, "forbidden"},
        {"a ticket for another match", "POST", "/v1/matches/" + annMatch.match + "/submit",
         SubmitBody(bobMatch.ticket, honest.score, honest.log).dump(), ann, 403, "forbidden"},
        {"a forged ticket", "POST", "/v1/matches/" + annMatch.match + "/submit",
         SubmitBody(annMatch.ticket.substr(0, annMatch.ticket.find('.')) + ".AAAA", honest.score, honest.log).dump(), ann, 403, "forbidden"},
        {"malformed JSON", "POST", "/v1/players", "{\"name\": ", "", 400, "malformed_json"},
        {"JSON that is not an object", "POST", "/v1/players", "[1,2]", "", 400, "malformed_json"},
        {"a missing field", "POST", "/v1/matches/" + annMatch.match + "/score", "{}", ann, 400, "invalid_field"},
        {"a log that is not gzip", "POST", "/v1/matches/" + annMatch.match + "/submit",
         json{{"ticket", annMatch.ticket}, {"score", 1}, {"log", "bm90IGd6aXA="}}.dump(), ann, 400, "invalid_field"},
        {"an oversized body", "POST", "/v1/players", json{{"name", huge}}.dump(), "", 413, "too_large"},
        {"a log that expands past the limit", "POST", "/v1/matches/" + annMatch.match + "/submit", bomb, ann, 413, "log_too_large"},
        {"a very long name", "POST", "/v1/players", json{{"name", std::string(300, 'x')}}.dump(), "", 400, "invalid_field"},
        {"a right-to-left override", "POST", "/v1/players", json{{"name", "\xe2\x80\xae" "nnA"}}.dump(), "", 400, "invalid_field"},
        {"a zero-width name", "POST", "/v1/players", json{{"name", "\xe2\x80\x8b"}}.dump(), "", 400, "invalid_field"},
        {"invalid UTF-8", "POST", "/v1/players", "{\"name\": \"\xff\xfe\"}", "", 400, "malformed_json"},
        {"a name taken in other case", "POST", "/v1/players", json{{"name", "ANN"}}.dump(), "", 409, "name_taken"},
        {"an unknown tournament", "POST", "/v1/tournaments/999999/join", json{{"clientKey", "x"}}.dump(), ann, 404, "not_found"},
        {"an unknown endpoint", "GET", "/v1/nothing", "", ann, 404, "not_found"},
        {"a wrong sign-in", "POST", "/v1/sessions", json{{"name", "Ann"}, {"password", "whatever1"}}.dump(), "", 401, "unauthorized"},
    };
    for (const auto& c : cases) {
        const auto a = server_->Request(c.method, c.path, c.body, c.token);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw.substr(0, 300);
        ASSERT_TRUE(a.body.is_object()) << c.what << ": " << a.raw.substr(0, 300);
        EXPECT_EQ(a.body["error"]["code"], c.code) << c.what << ": " << a.raw.substr(0, 300);
    }
    // Nothing of the refused submissions was kept.
    EXPECT_EQ(server_->Get("/v1/matches/" + annMatch.match, ann).body["state"], "playing");
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM match_logs"), "0");

    // SQL metacharacters and odd but showable names are stored as they are.
    for (const std::string name : {"x');DROP TABLE players--", "Zoë \"<script>\"", "李 🐱"}) {
        const auto a = server_->Post("/v1/players", {{"name", name}});
        ASSERT_EQ(a.status, 201) << name << a.raw;
        EXPECT_EQ(server_->Get("/v1/me", a.body["token"]).body["name"], name);
    }
    EXPECT_NE(server_->Sql("SELECT count(*) FROM players"), "");

    // Money: a join without funds leaves everything as it was.
    const auto duel = server_->Admin({"create-tournament", "--name", "Paid", "--format", "head_to_head", "--fee", "50"});
    const auto poor = server_->Player("Poor", 30);
    const auto j = server_->Post("/v1/tournaments/" + std::to_string(duel["id"].get<int64_t>()) + "/join", {{"clientKey", "p"}}, poor.first);
    EXPECT_EQ(j.status, 409);
    EXPECT_EQ(j.body["error"]["code"], "insufficient_funds");
    EXPECT_EQ(server_->Get("/v1/me", poor.first).body["balance"], 30);
    EXPECT_EQ(server_->Sql("SELECT count(*) FROM matches WHERE player_id = " + std::to_string(poor.second)), "0");

    // A past deadline.
    const auto quick = server_->Admin({"create-tournament", "--name", "Quick", "--format", "practice", "--deadline-seconds", "1"});
    const auto late = Start(ann, std::to_string(quick["id"].get<int64_t>()), "late");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto lateLog = RecordAutoplay(late.seed, json::object(), late.match);
    const auto l = server_->Post("/v1/matches/" + late.match + "/submit", SubmitBody(late.ticket, lateLog.score, lateLog.log), ann);
    EXPECT_EQ(l.status, 409);
    EXPECT_EQ(l.body["error"]["code"], "deadline_passed");
    EXPECT_EQ(server_->Get("/v1/matches/" + late.match, ann).body["state"], "expired");
}

// Matches that are taken, verified and flagged, each for its reason; the honest one is not.
TEST_F(RefusalsTest, SubmissionsThatAreFlagged) {
    const auto carl = NewToken("Carl");
    struct Case {
        const char* what;
        const char* flag;  // "" for none
        Started started;
        std::string log;
        int64_t score = 0;
        bool wait = true;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, const char* flag) {
        cases.push_back({what, flag, Start(carl, practice_, std::string("flag-") + what), "", 0, true});
        return &cases.back();
    };
    add("honest", "");
    add("a changed score", "score");
    add("one pointer event changed", "");
    add("another seed", "seed");
    add("other rules", "rules");
    for (auto& c : cases) {
        const std::string what = c.what;
        auto seed = c.started.seed;
        auto rules = ShortRules;
        if (what == "another seed") seed += 1;
        if (what == "other rules") rules["time"] = 4;
        const auto m = RecordAutoplay(seed, rules, c.started.match);
        c.log = m.log;
        c.score = m.score;
        if (what == "a changed score") c.score += 10;
        if (what == "one pointer event changed") {
            // The press on the lobby's Play button lands elsewhere: the match never starts.
            const auto at = c.log.find("\"a\":\"down\"");
            ASSERT_NE(at, std::string::npos);
            const auto x = c.log.find("\"x\":", at);
            const auto comma = c.log.find(',', x);
            c.log.replace(x, comma - x, "\"x\":3.0");
        }
        if (c.wait)
            std::this_thread::sleep_until(c.started.at + std::chrono::milliseconds(static_cast<int64_t>(m.matchSeconds * 1000) + 300));
    }
    // Submitted as soon as it is played, without waiting for the clock.
    add("faster than real time", "faster_than_real_time");
    {
        auto& c = cases.back();
        const auto m = RecordAutoplay(c.started.seed, ShortRules, c.started.match);
        c.log = m.log;
        c.score = m.score;
    }
    for (const auto& c : cases) {
        const auto a = server_->Post("/v1/matches/" + c.started.match + "/submit", SubmitBody(c.started.ticket, c.score, c.log), carl);
        ASSERT_EQ(a.status, 202) << c.what << ": " << a.raw;
    }
    // A second, different submission for a used ticket.
    const auto& first = cases.front();
    const auto reused = server_->Post("/v1/matches/" + first.started.match + "/submit", SubmitBody(first.started.ticket, first.score + 1, first.log), carl);
    EXPECT_EQ(reused.status, 409);
    EXPECT_EQ(reused.body["error"]["code"], "ticket_used");
    // The same log for another match.
    const auto other = Start(carl, practice_, "flag-duplicate");
    const auto dup = server_->Post("/v1/matches/" + other.match + "/submit", SubmitBody(other.ticket, first.score, first.log), carl);
    EXPECT_EQ(dup.status, 409);
    EXPECT_EQ(dup.body["error"]["code"], "duplicate_log");

    ASSERT_TRUE(server_->WaitForIdleQueue(60)) << server_->Logs();
    for (const auto& c : cases) {
        const auto r = server_->Get("/v1/matches/" + c.started.match, carl).body;
        std::vector<std::string> codes;
        for (const auto& f : r["flags"]) codes.push_back(f["code"]);
        if (std::string(c.what) == "honest") {
            EXPECT_EQ(r["state"], "verified") << r.dump();
            EXPECT_EQ(r["result"], "practice");
            continue;
        }
        EXPECT_EQ(r["state"], "flagged") << c.what << ": " << r.dump();
        if (*c.flag) {
            EXPECT_NE(std::find(codes.begin(), codes.end(), c.flag), codes.end()) << c.what << ": " << r.dump();
        }
    }
    // The operator sees each flag with its evidence, and decides.
    const auto flagged = server_->Admin({"flagged"});
    ASSERT_TRUE(flagged.is_array());
    EXPECT_EQ(flagged.size(), cases.size() - 1);
    for (const auto& f : flagged) EXPECT_TRUE(f["evidence"].contains("verifier")) << f.dump();
    const auto changed = cases[1].started.match;
    EXPECT_EQ(server_->Admin({"reject", changed, "--note", "score changed"})["decision"], "rejected");
    EXPECT_EQ(server_->Get("/v1/matches/" + changed, carl).body["result"], "forfeit");
    int code = 0;
    server_->Admin({"approve", changed}, &code);
    EXPECT_NE(code, 0) << "a decided match is not decided again";
}

}  // namespace
