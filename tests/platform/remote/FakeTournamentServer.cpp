/*
 * Plays the tournament service in memory for tests of its client. Handler hands each request to
 * Serve, which answers with a queued reply if the test prepared one and otherwise lets Own work on
 * the stored players, tokens and matches. Serve can then replace the finished answer with a lost
 * connection or delay it. Join keys, running scores, submissions and abandoned matches are
 * recorded along the way for tests to inspect.
 */
#include "FakeTournamentServer.h"

#include <stdexcept>

namespace tess::test {

using nlohmann::json;

FakeTournamentServer::FakeTournamentServer() {
    // One tournament of each format. The order matters, because the leaderboard below takes its
    // tournament from index 2.
    tournaments = json::array({
        {{"id", 1},
         {"name", "Daily duel"},
         {"format", "head_to_head"},
         {"entryFee", 100},
         {"prize", 180},
         {"rules", {{"time", 30}}},
         {"state", "open"},
         {"secondsLeft", 3600},
         {"players", 4}},
        {{"id", 2},
         {"name", "Practice"},
         {"format", "practice"},
         {"entryFee", 0},
         {"prize", 0},
         {"rules", json::object()},
         {"state", "open"},
         {"secondsLeft", nullptr},
         {"players", 1}},
        {{"id", 3},
         {"name", "Daily challenge"},
         {"format", "leaderboard"},
         {"entryFee", 50},
         {"prize", 900},
         {"rules", json::object()},
         {"state", "open"},
         {"secondsLeft", 7200},
         {"players", 9}},
    });
    // Holds a copy of the tournament as it is now; a later change to the list does not show up
    // here.
    leaderboard = {{"tournament", tournaments[2]},
                   {"top", json::array({{{"rank", 1}, {"name", "Zed"}, {"score", 5000}, {"player", 9}}})},
                   {"me", {{"rank", 4}, {"name", "Ann"}, {"score", 1200}}},
                   {"rankedPlayers", 9}};
}

FakeHttpClient::Handler FakeTournamentServer::Handler() {
    // The handler keeps a pointer to this object, so the server must outlive whatever calls it.
    return [this](const HttpRequest& r) { return Serve(r); };
}

void FakeTournamentServer::Queue(const std::string& method, const std::string& path,
                                 FakeHttpClient::Reply reply, int times) {
    // Replies for the same method and path are handed out in the order they were queued, one per
    // request.
    for (int i = 0; i < times; ++i) queued_[method + " " + path].push_back(reply);
}

std::string FakeTournamentServer::AddPlayer(const std::string& name, int64_t balance) {
    const int64_t id = nextPlayer_++;
    players_[id] = {id, name, "secret-pass", balance, {}};
    // The number of tokens so far makes each token new: with two stored, player 5 gets
    // "token-5-2". Older tokens of the same player keep working.
    const std::string token = "token-" + std::to_string(id) + "-" + std::to_string(tokens_.size());
    tokens_[token] = id;
    return token;
}

std::string FakeTournamentServer::Token(const HttpRequest& r) const {
    // 22 is the length of the prefix, so the rest of the header is the token itself.
    for (const auto& h : r.headers)
        if (h.rfind("Authorization: Bearer ", 0) == 0) return h.substr(22);
    return "";
}

// Returns a copy, or a JSON null for an unknown id, which Own turns into a 404.
json FakeTournamentServer::Tournament(int64_t id) const {
    for (const auto& t : tournaments)
        if (t["id"] == id) return t;
    return nullptr;
}

FakeHttpClient::Reply FakeTournamentServer::Serve(const HttpRequest& r) {
    const std::string path = FakeHttpClient::PathOf(r.url);
    // Recorded before anything can replace the answer, so a test sees the key of every join
    // attempt, including those that get a queued reply or a lost connection.
    if (path.size() > 5 && path.compare(path.size() - 5, 5, "/join") == 0)
        joinKeys.push_back(json::parse(r.body).value("clientKey", ""));
    // A queued reply goes out as it was given: Own does not run, so no state changes, and
    // delayFrames is not added.
    if (auto it = queued_.find(r.method + " " + path); it != queued_.end() && !it->second.empty()) {
        auto reply = it->second.front();
        it->second.pop_front();
        return reply;
    }
    auto reply = Own(r, path);
    // Own has already run, so its effects stay although the client sees only a closed connection.
    // A lost join, for example, has taken the fee and created the match; the retry must find it by
    // its key.
    if (auto it = lost_.find(r.method + " " + path); it != lost_.end() && it->second > 0) {
        --it->second;
        return FakeHttpClient::Fault(HttpFault::ConnectionClosed, delayFrames);
    }
    reply.delayFrames += delayFrames;
    return reply;
}

FakeHttpClient::Reply FakeTournamentServer::Own(const HttpRequest& r, const std::string& path) {
    using F = FakeHttpClient;
    // A request without a body is read as an empty object. Fields read with value() then take
    // their default, while those read with at() throw.
    const json body = r.body.empty() ? json::object() : json::parse(r.body);
    if (r.method == "POST" && path == "/v1/players") {
        const std::string name = body.at("name");
        for (const auto& [id, p] : players_)
            if (p.name == name) return F::Error(409, "name_taken", "the display name is used");
        const std::string token = AddPlayer(name, 0);
        return F::Json(201, {{"player", tokens_[token]}, {"name", name}, {"token", token}});
    }
    if (r.method == "POST" && path == "/v1/sessions") {
        for (const auto& [id, p] : players_)
            if (p.name == body.value("name", "") && p.password == body.value("password", "")) {
                const std::string token =
                    "token-" + std::to_string(id) + "-" + std::to_string(tokens_.size());
                tokens_[token] = id;
                return F::Json(200, {{"player", id}, {"name", p.name}, {"token", token}});
            }
        return F::Error(401, "unauthorized", "wrong name or password");
    }
    // The list needs no token. Everything after it does, so a new endpoint's place before or after
    // the token check decides whether it needs a login.
    if (r.method == "GET" && path == "/v1/tournaments")
        return F::Json(200, {{"currency", "coins"}, {"tournaments", tournaments}});
    const auto tok = tokens_.find(Token(r));
    if (tok == tokens_.end()) return F::Error(401, "unauthorized", "unknown token");
    // A reference, so that the fee and the new match below are stored with the player and not in a
    // copy.
    Player& player = players_.at(tok->second);

    if (r.method == "GET" && path == "/v1/me") {
        json history = json::array();
        // Walks the matches backwards, so the newest comes first in the history.
        for (auto it = player.matches.rbegin(); it != player.matches.rend(); ++it) {
            const auto& m = matches_.at(*it);
            history.push_back({{"match", m["match"]},
                               {"tournament", m["tournament"]},
                               {"tournamentName", m["tournamentName"]},
                               {"format", m["format"]},
                               {"state", m["state"]},
                               {"result", m["result"]},
                               {"score", m["score"]},
                               {"verifiedScore", m["verifiedScore"]},
                               {"payout", m["payout"]},
                               {"entryFee", m["entryFee"]},
                               {"joinedAt", "2027-01-01T00:00:00Z"},
                               {"submittedAt", nullptr}});
        }
        return F::Json(200, {{"id", player.id},
                             {"name", player.name},
                             {"balance", player.balance},
                             {"currency", "coins"},
                             {"rating", 1500},
                             {"ratedMatches", 0},
                             {"hasPassword", true},
                             {"history", history}});
    }
    // /v1/tournaments/{id}/... and /v1/matches/{id}/...
    auto part = [&](const std::string& prefix) -> std::pair<int64_t, std::string> {
        // For "/v1/tournaments/3/join" the rest is "3/join", which gives 3 and "join". Without a
        // second slash the action is empty. An id that does not start with a number makes stoll
        // throw.
        const std::string rest = path.substr(prefix.size());
        const auto slash = rest.find('/');
        return {std::stoll(rest.substr(0, slash)), slash == std::string::npos ? "" : rest.substr(slash + 1)};
    };
    if (path.rfind("/v1/tournaments/", 0) == 0) {
        const auto [id, what] = part("/v1/tournaments/");
        const json t = Tournament(id);
        if (t.is_null()) return F::Error(404, "not_found", "no such tournament");
        if (what == "leaderboard" && r.method == "GET") return F::Json(200, leaderboard);
        if (what == "join" && r.method == "POST") {
            const std::string key = body.at("clientKey");
            // A known key returns the match it created, in its present state. This comes before
            // the balance check, so a repeated join costs nothing and succeeds even when the first
            // one emptied the wallet.
            if (auto it = joinsByKey_.find(key); it != joinsByKey_.end())
                return F::Json(200, matches_.at(it->second));
            const int64_t fee = t["entryFee"];
            // A balance equal to the fee is enough: 100 coins pay a fee of 100 and leave 0, while
            // 99 are refused with nothing changed.
            if (player.balance < fee)
                return F::Error(409, "insufficient_funds", "not enough coins in the wallet");
            player.balance -= fee;
            const int64_t match = nextMatch_++;
            joinsByKey_[key] = match;
            player.matches.push_back(match);
            json doc = {{"match", match},        {"tournament", id},  {"tournamentName", t["name"]},
                        {"format", t["format"]}, {"state", "joined"}, {"status", "joined"},
                        {"result", nullptr},     {"score", nullptr},  {"verifiedScore", nullptr},
                        {"payout", nullptr},     {"entryFee", fee},   {"flags", json::array()}};
            // Only this format has an opponent, so the duel fields are absent, not null, in
            // matches of the other formats.
            if (t["format"] == "head_to_head") {
                doc["duel"] = 7;
                doc["duelState"] = "waiting";
                doc["opponent"] = nullptr;
            }
            matches_[match] = doc;
            return F::Json(200, doc);
        }
        return F::Error(405, "method_not_allowed", "");
    }
    if (path.rfind("/v1/matches/", 0) == 0) {
        const auto [id, what] = part("/v1/matches/");
        if (!matches_.count(id)) return F::Error(404, "not_found", "no such match");
        // A reference again: the changes below go into the stored match, so later reads and the
        // history show them.
        json& m = matches_.at(id);
        if (what == "" && r.method == "GET") return F::Json(200, m);
        if (what == "start" && r.method == "POST") {
            // Only a joined match moves on. Starting a match again keeps its state and returns the
            // same ticket, since that is built from the id.
            if (m["state"] == "joined") m["state"] = m["status"] = "playing";
            const json t = Tournament(m["tournament"]);
            return F::Json(200, {{"match", id},
                                 {"ticket", "ticket-" + std::to_string(id)},
                                 {"seed", SeedOf(id)},
                                 {"rules", t["rules"]},
                                 {"issuedAt", 1000},
                                 {"deadline", 5000}});
        }
        if (what == "score" && r.method == "POST") {
            if (m["state"] != "playing") return F::Error(409, "wrong_state", "already submitted");
            // Running scores are only recorded; the match keeps its null score until the submit.
            runningScores.push_back(body.at("score"));
            return F::Json(200, {{"ok", true}});
        }
        if (what == "submit" && r.method == "POST") {
            // The ticket must be the one that start gave out: match 12 takes only "ticket-12".
            if (body.value("ticket", "") != "ticket-" + std::to_string(id))
                return F::Error(403, "forbidden", "ticket");
            submissions.push_back(body);
            m["state"] = "submitted";
            // From here state and status differ: the player is done, but the result is still open,
            // so verifiedScore and result stay null.
            m["status"] = "verifying";
            m["score"] = body.at("score");
            return F::Json(202, m);
        }
        if (what == "abandon" && r.method == "POST") {
            abandoned.push_back(id);
            m["state"] = "abandoned";
            // The entry fee is not paid back; the balance stays as the join left it.
            m["status"] = m["result"] = "forfeit";
            return F::Json(200, m);
        }
    }
    // An unknown action on a match also ends here with 404, whereas one on an existing tournament
    // gets 405 above.
    return F::Error(404, "not_found", "no such endpoint");
}

}  // namespace tess::test
