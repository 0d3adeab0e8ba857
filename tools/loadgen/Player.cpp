/*
 * Plays matches for one player over a single connection. Run repeats Loop until the run is over or
 * enough rounds are done, and each request of a round goes through Call, which times it, counts
 * its errors and retries it. Call sends whatever token_ holds, so Enrol or SignIn has to store a
 * token before the requests that depend on it. A failed step abandons the round, and the next
 * round starts from the beginning.
 */
#include "Player.h"

#include <algorithm>
#include <thread>

namespace tess::loadgen {

using boost::beast::http::verb;

// client_ is built from settings_, not from the parameter, which has been moved from by then; this
// relies on settings_ being declared before client_. The log book is kept by reference and must
// outlive the player.
Player::Player(std::string name, std::string password, PlayerSettings settings, const LogBook& logs,
               uint64_t seed)
    : name_(std::move(name)),
      password_(std::move(password)),
      settings_(std::move(settings)),
      logs_(logs),
      client_(settings_.host, settings_.port, settings_.timeout),
      random_(seed) {}

// Gives a reply only when the status equals expect, otherwise nullopt. Every attempt adds its own
// latency sample, failed ones too, so 20 retries can add up to 21 samples for one call.
std::optional<Player::Reply> Player::Call(Stats& stats, const char* endpoint, verb method,
                                          const std::string& target, const std::string& body, int expect) {
    for (int attempt = 0; attempt <= settings_.retries; ++attempt) {
        const auto start = Clock::now();
        auto a = client_.Request(method, target, body, token_);
        stats.Latency(endpoint, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (a.status == expect) return Reply{a.status, nlohmann::json::parse(a.body, nullptr, false)};
        std::string kind = std::string(endpoint) + ' ';
        if (a.status == 0) {
            kind += a.error;
        } else {
            // The error kind is built from what is known: "join timeout" without an answer, "join
            // 503" with a status, and the code from the error object after it if the body has one.
            // Parsing without exceptions keeps a non-JSON error page from ending the thread.
            const auto j = nlohmann::json::parse(a.body, nullptr, false);
            kind += std::to_string(a.status);
            if (j.is_object() && j.contains("error") && j["error"].is_object())
                kind += ' ' + j["error"].value("code", std::string());
        }
        stats.Error(kind);
        const bool again = a.status == 0 || a.status == 503 || a.status == 429;
        if (!again || Over()) return std::nullopt;
        // As a well-behaved client: after Retry-After when the server gave one (a few seconds at most).
        auto wait = std::chrono::milliseconds(250);
        // Retry-After 2 waits 2000 ms, 30 is cut to 5000 ms, and 0 leaves the 250 ms.
        if (a.retryAfterSeconds > 0)
            wait = std::chrono::milliseconds(1000 * std::min(a.retryAfterSeconds, 5));
        std::this_thread::sleep_for(wait);
    }
    return std::nullopt;
}

bool Player::Enrol(Stats& stats) {
    auto p = Call(stats, "enrol", verb::post, "/v1/players", nlohmann::json{{"name", name_}}.dump(), 201);
    if (!p) return false;
    // Stored before the next call, because the password request is sent with this token.
    token_ = p->body.value("token", std::string());
    return Call(stats, "password", verb::post, "/v1/me/password",
                nlohmann::json{{"password", password_}}.dump(), 200)
        .has_value();
}

bool Player::SignIn(Stats& stats) {
    auto s = Call(stats, "sign_in", verb::post, "/v1/sessions",
                  nlohmann::json{{"name", name_}, {"password", password_}}.dump(), 200);
    if (!s) return false;
    token_ = s->body.value("token", std::string());
    return !token_.empty();
}

// Returns true only for a completed round: a final state was seen, or, without polling, the
// submission was acknowledged.
bool Player::Loop(Stats& stats) {
    ++round_;
    const bool withPassword =
        token_.empty() ||
        (settings_.lobby && std::uniform_real_distribution<double>(0, 1)(random_) < settings_.passwordShare);
    if (withPassword) {
        if (!SignIn(stats)) return false;
    } else if (settings_.lobby) {
        if (!Call(stats, "me", verb::get, "/v1/me", {}, 200)) return false;
    }
    const auto tournament = std::to_string(settings_.tournament);
    // Made once per round, outside Call, so a retried join repeats the same key. The random part
    // keeps keys apart when a later run uses the same names and counts its rounds from 1 again.
    const std::string key = name_ + "-" + std::to_string(round_) + "-" + std::to_string(random_());
    auto j = Call(stats, "join", verb::post, "/v1/tournaments/" + tournament + "/join",
                  nlohmann::json{{"clientKey", key}}.dump(), 200);
    if (!j) return false;
    const auto match = std::to_string(j->body.value("match", int64_t(0)));
    auto t = Call(stats, "start", verb::post, "/v1/matches/" + match + "/start", "{}", 200);
    if (!t) return false;
    const size_t which = static_cast<size_t>(random_() % logs_.Size());
    const int64_t score = logs_.At(which).score;
    const bool bad = std::uniform_real_distribution<double>(0, 1)(random_) < settings_.badShare;
    for (int k = 1; k <= settings_.scoreReports; ++k) {
        if (settings_.play.count() > 0)
            std::this_thread::sleep_for(settings_.play / (settings_.scoreReports + 1));
        if (Over()) return false;
        // With a score of 1000 and 3 reports the running scores are 250, 500 and 750. The play
        // time is cut into four equal parts in the same way, the last one passing before the
        // submission.
        const auto running = score * k / (settings_.scoreReports + 1);
        if (!Call(stats, "score", verb::post, "/v1/matches/" + match + "/score",
                  nlohmann::json{{"score", running}}.dump(), 200))
            return false;
    }
    if (settings_.play.count() > 0)
        std::this_thread::sleep_for(settings_.play / (settings_.scoreReports + 1));
    // A bad submission claims one point more than its log replays to.
    const auto body =
        logs_.SubmitBody(which, match, t->body.value("ticket", std::string()), bad ? score + 1 : score);
    if (!Call(stats, "submit", verb::post, "/v1/matches/" + match + "/submit", body, 202)) return false;
    // Recorded before polling, so an acknowledged submission is kept even if its result is never
    // seen.
    stats.Acknowledged(std::stoll(match), bad);
    if (!settings_.poll) return true;
    const auto pollUntil = Clock::now() + settings_.pollLimit;
    while (!Over() && Clock::now() < pollUntil) {
        std::this_thread::sleep_for(settings_.pollEvery);
        auto r = Call(stats, "result", verb::get, "/v1/matches/" + match, {}, 200);
        if (!r) return false;
        const auto state = r->body.value("state", std::string());
        if (state == "submitted") continue;
        stats.Verdict(state + (bad ? " (bad log)" : ""));
        if (r->body.contains("flags"))
            for (const auto& f : r->body["flags"]) stats.Flag(f.value("code", std::string()));
        return true;
    }
    // A run that ends during polling is not counted as an error.
    if (!Over()) stats.Error("result not verified within the poll limit");
    return false;
}

void Player::Run(Stats& stats) {
    if (settings_.ramp.count() > 0) {
        const auto wait = std::uniform_int_distribution<int64_t>(0, settings_.ramp.count())(random_);
        const auto begin = Clock::now() + std::chrono::milliseconds(wait);
        while (!Over() && Clock::now() < begin) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Only completed rounds count towards the limit. The pause after a failed one keeps a player
    // from hammering a server that refuses at once.
    for (int done = 0; !Over() && (settings_.rounds == 0 || done < settings_.rounds);)
        if (Loop(stats))
            ++done;
        else if (!Over())
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

}  // namespace tess::loadgen
