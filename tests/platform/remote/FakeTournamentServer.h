#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/FakeHttpClient.h"

namespace tess::test {

// Just enough of tessaroo-server, in memory, to drive the remote platform frame by frame: guests and
// tokens, wallets, tournaments, idempotent joins, tickets, running scores, submissions and results. A
// test shapes what it answers by queueing replies for a path before the server's own (a fault, a delay)
// and by setting the result a match will show next.
class FakeTournamentServer {
public:
    FakeTournamentServer();

    // A handler for a FakeHttpClient; the server outlives every client it serves.
    FakeHttpClient::Handler Handler();

    // The next requests "METHOD /path" get these replies, in order, instead of the server's own.
    void Queue(const std::string& method, const std::string& path, FakeHttpClient::Reply reply,
               int times = 1);
    // The next requests "METHOD /path" are carried out, but their answers are lost on the way back.
    void LoseAnswer(const std::string& method, const std::string& path, int times = 1) {
        lost_[method + " " + path] += times;
    }
    // Every answer of the server's own comes this many frames late.
    int delayFrames = 0;

    std::string AddPlayer(const std::string& name, int64_t balance);  // its token
    void ForgetTokens() { tokens_.clear(); }
    // The match's result document as GET /v1/matches/{id} will answer it from now on.
    nlohmann::json& Match(int64_t id) { return matches_.at(id); }
    bool HasMatch(int64_t id) const { return matches_.count(id) != 0; }

    nlohmann::json tournaments = nlohmann::json::array();
    nlohmann::json leaderboard;               // answered for every leaderboard
    std::vector<nlohmann::json> submissions;  // bodies of every submit that reached the server
    std::vector<int64_t> abandoned;
    std::vector<int64_t> runningScores;
    std::vector<std::string> joinKeys;  // of every join asked, answered or not
    int64_t Balance(const std::string& token) { return players_.at(tokens_.at(token)).balance; }

    static uint64_t SeedOf(int64_t match) { return 9000 + static_cast<uint64_t>(match) * 7; }

private:
    struct Player {
        int64_t id = 0;
        std::string name;
        std::string password;
        int64_t balance = 0;
        std::vector<int64_t> matches;
    };
    FakeHttpClient::Reply Serve(const HttpRequest& request);
    FakeHttpClient::Reply Own(const HttpRequest& request, const std::string& path);
    std::string Token(const HttpRequest& request) const;
    nlohmann::json Tournament(int64_t id) const;

    std::map<std::string, std::deque<FakeHttpClient::Reply>> queued_;
    std::map<std::string, int> lost_;
    std::map<int64_t, Player> players_;
    std::map<std::string, int64_t> tokens_;
    std::map<std::string, int64_t> joinsByKey_;
    std::map<int64_t, nlohmann::json> matches_;
    int64_t nextPlayer_ = 1;
    int64_t nextMatch_ = 100;
};

}  // namespace tess::test
