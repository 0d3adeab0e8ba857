#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include "HttpClient.h"
#include "LogBook.h"
#include "Stats.h"

namespace tess::loadgen {

using Clock = std::chrono::steady_clock;

struct PlayerSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 8090;
    int64_t tournament = 0;
    std::chrono::milliseconds timeout{15000};     // per request
    std::chrono::milliseconds pollEvery{250};     // result polling
    std::chrono::milliseconds pollLimit{120000};  // then the match is counted as not verified in time
    std::chrono::milliseconds play{
        0};  // from the ticket to the submission, the running scores spread over it
    int scoreReports = 3;
    double badShare = 0;  // submissions claiming a score the replay will not give
    int retries =
        20;          // of one request after no answer, a 503 or a 429 (250 ms apart, or as Retry-After says)
    int rounds = 0;  // matches per player, then it stops (0: until `until`)
    // Each player's first round begins at a random moment within this time from the start, as players
    // arrive at their own moments; 0: all at once.
    std::chrono::milliseconds ramp{0};
    bool poll = true;  // wait for each result before the next match
    // A round begins as the game's lobby does, with `GET /v1/me` on the session token the game keeps;
    // this share of rounds signs in by name and password first instead (a new device, a lost token).
    double passwordShare = 0.05;
    bool lobby = true;  // false: the token of the first sign-in carries every round, with no lobby
    Clock::time_point until;
    const std::atomic<bool>* stop = nullptr;  // set: the run ends now (SIGTERM, SIGINT)
};

// One simulated player: opens the lobby (or signs in), joins, takes a ticket, reports running scores, submits
// one of the prerecorded logs and polls the result, over and over until the end of the run. A request that
// gets no answer or a 503 is sent again as it was (join, start and submit are idempotent), so a server or
// database restarted under load costs time, not a duplicate.
class Player {
public:
    Player(std::string name, std::string password, PlayerSettings settings, const LogBook& logs,
           uint64_t seed);
    // The guest account with its password; before the measured run.
    bool Enrol(Stats& stats);
    // A session by name and password, as the game opens one once and keeps; before the measured run.
    bool SignIn(Stats& stats);
    // The measured run's settings (time limits, retries, its end), the connection and session kept.
    void Retune(PlayerSettings settings) {
        settings_ = std::move(settings);
        client_.SetTimeout(settings_.timeout);
    }
    void Run(Stats& stats);

private:
    struct Reply {
        int status = 0;
        nlohmann::json body;
    };
    std::optional<Reply> Call(Stats& stats, const char* endpoint, boost::beast::http::verb method,
                              const std::string& target, const std::string& body, int expect);
    bool Loop(Stats& stats);
    bool Over() const { return (settings_.stop && *settings_.stop) || Clock::now() >= settings_.until; }

    std::string name_, password_, token_;
    PlayerSettings settings_;
    const LogBook& logs_;
    HttpClient client_;
    std::mt19937_64 random_;
    int64_t round_ = 0;
};

}  // namespace tess::loadgen
