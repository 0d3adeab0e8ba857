/*
 * Answers the HTTP requests of the tournament service. Handle applies the limit per address, calls
 * Route, and turns the exceptions it catches into JSON errors, so code below it reports a refusal
 * by throwing ServiceError. Route tries the endpoints in order: those open to anyone come first,
 * then the bearer token is checked, and an endpoint placed after that point can rely on player
 * being set. The endpoints do their work in database transactions and answer in JSON.
 */
#include "server/api/Api.h"

#include <iostream>
#include <optional>

#include "server/api/RequestFields.h"
#include "server/tournament/Crypto.h"
#include "server/tournament/LogCodec.h"
#include "server/tournament/Matches.h"
#include "server/tournament/Players.h"
#include "server/tournament/ServiceError.h"
#include "server/tournament/Tournaments.h"

namespace tess::server {

using namespace protocol::errors;
using nlohmann::json;

namespace {

HttpResponse Json(int status, const json& body) {
    HttpResponse r;
    r.status = status;
    r.body = body.dump();
    return r;
}

HttpResponse Error(protocol::ErrorCode code, const std::string& message) {
    return Json(code.status, protocol::ErrorBody(code.code, message));
}

}  // namespace

Api::Api(Database& db, TicketSigner signer, ApiSettings settings)
    : db_(db),
      signer_(std::move(signer)),
      settings_(settings),
      perAddress_(settings.perAddressRate, settings.perAddressBurst),
      perToken_(settings.perTokenRate, settings.perTokenBurst),
      guests_(settings.guestRate, settings.guestBurst),
      passwords_(settings.passwordSlots) {
    // Made now, not by the first sign-in with an unknown name, which would take twice as long.
    Crypto::StandInPasswordHash();
}

// Takes a place for one password hash, or fails at once when none is free instead of queuing.
// Callers keep the returned slot in a local variable across the hashing, as it stands for the
// place taken.
PasswordGate::Slot Api::Hashing() {
    auto slot = passwords_.TryEnter();
    if (!slot) throw ServiceError(Unavailable, "too many sign-ins at this moment; try again in a second");
    return slot;
}

HttpResponse Api::Handle(const HttpRequest& request) {
    try {
        if (!perAddress_.Allow(request.remoteAddress)) {
            auto r = Error(RateLimited, "too many requests from this address; slow down");
            r.headers.emplace_back("Retry-After", "1");
            return r;
        }
        return Route(request);
    } catch (const ServiceError& e) {
        auto r = Error(e.Code(), e.what());
        // Rate limits and busy password places pass quickly, so the client is told to retry after
        // 1 second; a database outage below says 2.
        if (e.Code().status == 429 || e.Code().status == 503) r.headers.emplace_back("Retry-After", "1");
        return r;
    } catch (const DatabaseUnavailable&) {
        auto r = Error(Unavailable, "the service is not available right now; try again shortly");
        r.headers.emplace_back("Retry-After", "2");
        return r;
    } catch (const pqxx::unique_violation&) {
        // unique_violation derives from sql_error, so it must be caught before it. Two requests
        // racing for the same unique value end here, and the loser is told to try again.
        return Error(Conflict, "the request conflicts with one made at the same time; try again");
    } catch (const pqxx::sql_error& e) {
        const std::string state = e.sqlstate();
        // SQLSTATEs starting with 53, 57P or 08 stand for a server short of resources, one
        // shutting down or starting, and connection trouble. They are answered as a passing
        // outage: 57P01 gets Unavailable, while 42P01, a missing table, is logged and gets
        // Internal.
        if (state.rfind("53", 0) == 0 || state.rfind("57P", 0) == 0 || state.rfind("08", 0) == 0) {
            auto r = Error(Unavailable, "the service is not available right now; try again shortly");
            r.headers.emplace_back("Retry-After", "2");
            return r;
        }
        std::cerr << "tessaroo-server: database error " << state << " on " << request.method << ' ' << request.path << '\n';
        return Error(Internal, "internal error");
    } catch (const std::exception& e) {
        std::cerr << "tessaroo-server: " << e.what() << " on " << request.method << ' ' << request.path << '\n';
        return Error(Internal, "internal error");
    }
}

HttpResponse Api::Route(const HttpRequest& request) {
    const auto parts = RequestFields::Segments(request.path);
    const auto& method = request.method;
    // A shape matches on the method, the number of segments and each segment, with * standing for
    // any one. GET with the segments matches and 12 fits {matches, *}; a third segment makes it
    // fail.
    auto is = [&](const char* m, std::initializer_list<const char*> shape) {
        if (method != m || parts.size() != shape.size()) return false;
        size_t i = 0;
        for (const char* s : shape) {
            if (std::string(s) != "*" && parts[i] != s) return false;
            ++i;
        }
        return true;
    };
    const auto unknown = [&] { return Error(NotFound, "no such endpoint"); };
    if (parts.empty()) return unknown();

    if (is("GET", {"health"})) {
        // Caught here rather than in Handle, so a monitor gets the ok and database fields in the
        // 503 body too.
        try {
            db_.InTransaction([](pqxx::work& w) { w.exec("SELECT 1"); });
            return Json(200, {{"ok", true}, {"database", true}});
        } catch (const DatabaseUnavailable&) {
            auto r = Json(503, {{"ok", false}, {"database", false},
                                {"error", {{"code", Unavailable.code}, {"message", "the database is not reachable"}}}});
            r.headers.emplace_back("Retry-After", "2");
            return r;
        }
    }
    if (is("POST", {"players"})) {
        if (!guests_.Allow(request.remoteAddress)) throw ServiceError(RateLimited, "too many new players from this address");
        const auto body = RequestFields::Body(request);
        const auto name = RequestFields::Text(body, "name", 200);
        const auto s = db_.InTransaction([&](pqxx::work& w) { return Players::CreateGuest(w, name, request.remoteAddress); });
        return Json(201, {{"player", s.playerId}, {"name", s.name}, {"token", s.token}});
    }
    if (is("POST", {"sessions"})) {
        // The same limiter as for new players, but the prefix gives sign-ins a count of their own
        // per address.
        if (!guests_.Allow("signin:" + request.remoteAddress)) throw ServiceError(RateLimited, "too many sign-ins from this address");
        const auto body = RequestFields::Body(request);
        const auto name = RequestFields::Text(body, "name", 200);
        const auto password = RequestFields::Text(body, "password", 256);
        // Taken before the lookup, so a sign-in that finds no free place is refused without
        // touching the database, whatever the name.
        const auto slot = Hashing();
        const auto who = db_.InTransaction([&](pqxx::work& w) { return Players::FindCredentials(w, name); });
        // One answer, in the same time, for an unknown name, a player without a password and a wrong
        // password.
        if (!Players::PasswordMatches(who, password))
            throw ServiceError(Unauthorized, "wrong name or password");
        // A second transaction, so none is open during the slow password check. who is set here,
        // because an unknown name has already been refused.
        const auto s = db_.InTransaction([&](pqxx::work& w) { return Players::OpenSession(w, *who); });
        return Json(200, {{"player", s.playerId}, {"name", s.name}, {"token", s.token}});
    }
    if (is("GET", {"tournaments"})) {
        const bool all = request.query.count("all") && request.query.at("all") == "1";
        return Json(200, {{"currency", settings_.currency},
                          {"tournaments", db_.InTransaction([&](pqxx::work& w) { return Tournaments::List(w, !all); })}});
    }
    if (is("GET", {"tournaments", "*"})) {
        const auto id = RequestFields::Id(parts[1]);
        if (!id) return unknown();
        return Json(200, db_.InTransaction([&](pqxx::work& w) { return Tournaments::Describe(w, *id); }));
    }

    // Everything below is a player's own.
    const std::string token = RequestFields::BearerToken(request);
    // The check stands before the final not-found answer as well, so a path that fits nothing,
    // such as /foo, is answered Unauthorized without a token.
    if (token.empty()) throw ServiceError(Unauthorized, "sign in first (Authorization: Bearer <token>)");
    // Keyed by the token's hash and asked before the database, so a client repeating an unknown
    // token is slowed down without a query for each try.
    if (!perToken_.Allow(Crypto::TokenHash(token))) throw ServiceError(RateLimited, "too many requests; slow down");
    const auto player = db_.InTransaction<pqxx::nontransaction>(
        [&](pqxx::nontransaction& n) { return Players::Authenticate(n, token); });
    if (!player) throw ServiceError(Unauthorized, "the session is not known; sign in again");

    if (is("GET", {"tournaments", "*", "leaderboard"})) {
        const auto id = RequestFields::Id(parts[1]);
        if (!id) return unknown();
        int limit = 20;
        if (auto it = request.query.find("limit"); it != request.query.end()) {
            auto n = RequestFields::Id(it->second);
            // Without the parameter the limit stays 20. 100 is accepted, while 101 is refused, not
            // cut down to the maximum.
            if (!n || *n > 100) throw ServiceError(InvalidField, "limit is 1 to 100");
            limit = static_cast<int>(*n);
        }
        return Json(200, db_.InTransaction([&](pqxx::work& w) { return Tournaments::Leaderboard(w, *id, limit, *player); }));
    }
    if (is("GET", {"me"})) {
        auto me = db_.InTransaction([&](pqxx::work& w) { return Players::Me(w, *player); });
        me["currency"] = settings_.currency;
        return Json(200, me);
    }
    if (is("POST", {"me", "password"})) {
        const auto body = RequestFields::Body(request);
        const auto password = RequestFields::Text(body, "password", 256);
        const auto slot = Hashing();
        // Password hashing is slow on purpose, so it is done before the transaction opens and does
        // not keep one waiting.
        const auto hash = Players::HashNewPassword(password);
        db_.InTransaction([&](pqxx::work& w) { Players::StorePasswordHash(w, *player, hash); });
        return Json(200, {{"ok", true}});
    }
    if (is("DELETE", {"sessions", "current"})) {
        db_.InTransaction([&](pqxx::work& w) { Players::SignOut(w, token); });
        return Json(200, {{"ok", true}});
    }
    if (is("POST", {"tournaments", "*", "join"})) {
        const auto id = RequestFields::Id(parts[1]);
        if (!id) return unknown();
        const auto body = RequestFields::Body(request);
        std::string key = request.Header("Idempotency-Key");
        // The body's clientKey wins over the header when both are sent; a request with neither is
        // refused below.
        if (body.contains("clientKey")) key = RequestFields::Text(body, "clientKey", 100);
        if (key.empty()) throw ServiceError(InvalidField, "clientKey (or an Idempotency-Key header) is required");
        return Json(200, db_.InTransaction([&](pqxx::work& w) { return Matches::Join(w, *player, *id, key); }));
    }
    if (parts[0] == "matches" && parts.size() >= 2) {
        const auto match = RequestFields::Id(parts[1]);
        if (!match) return unknown();
        if (is("GET", {"matches", "*"}))
            return Json(200, db_.InTransaction([&](pqxx::work& w) { return Matches::Result(w, *player, *match); }));
        if (is("POST", {"matches", "*", "start"}))
            return Json(200, db_.InTransaction([&](pqxx::work& w) { return Matches::Start(w, *player, *match, signer_); }));
        if (is("POST", {"matches", "*", "score"})) {
            const auto body = RequestFields::Body(request);
            const auto score = RequestFields::Integer(body, "score");
            db_.InTransaction([&](pqxx::work& w) { Matches::ReportScore(w, *player, *match, score); });
            return Json(200, {{"ok", true}});
        }
        if (is("POST", {"matches", "*", "abandon"}))
            return Json(200, db_.InTransaction([&](pqxx::work& w) { return Matches::Abandon(w, *player, *match); }));
        if (is("POST", {"matches", "*", "submit"})) {
            const auto body = RequestFields::Body(request);
            Matches::Submission s;
            s.ticket = RequestFields::Text(body, "ticket", 4096);
            s.score = RequestFields::Integer(body, "score");
            const auto encoded = RequestFields::Text(body, "log", std::string::npos);
            auto gz = Crypto::FromBase64(encoded);
            if (!gz) throw ServiceError(InvalidField, "log is the base64 of a gzip-compressed input log");
            std::string log;
            // A small gzip body can expand to far more than was sent, so the bound is on the
            // expanded size and Expand is given it up front.
            switch (LogCodec::Expand(*gz, settings_.maxLogBytes, log)) {
            case LogCodec::Outcome::NotGzip: throw ServiceError(InvalidField, "log is not gzip-compressed");
            case LogCodec::Outcome::TooLarge:
                throw ServiceError(LogTooLarge, "the input log expands past " + std::to_string(settings_.maxLogBytes) + " bytes");
            case LogCodec::Outcome::Ok: break;
            }
            if (log.empty()) throw ServiceError(InvalidField, "the input log is empty");
            // The hash and the size describe the expanded log, while the compressed bytes are what
            // is passed on. gz is moved last, as Expand needed it.
            s.logSha = Crypto::Sha256(log);
            s.logBytes = log.size();
            s.logGz = std::move(*gz);
            auto outcome = db_.InTransaction([&](pqxx::work& w) { return Matches::Submit(w, *player, *match, s, signer_); });
            // Submit returns a refusal as a value, and it is thrown only after InTransaction has
            // returned. Thrown inside, the exception would roll back the transaction with anything
            // Submit had written.
            if (outcome.refusal) throw *outcome.refusal;
            // Workers are woken after the submitting transaction has ended, so the job is there
            // when they look. The answer is 202, not 200, because the verdict comes later.
            if (outcome.queued) {
                try {
                    db_.InTransaction<pqxx::nontransaction>(
                        [](pqxx::nontransaction& n) { Matches::WakeWorkers(n); });
                } catch (const std::exception&) {  // stored and queued all the same
                }
            }
            return Json(202, outcome.answer);
        }
        // Reached when no match endpoint fitted. DELETE on /matches/12 is told that the method is
        // wrong, while a path of four or more segments falls through to not found.
        if (parts.size() <= 3) return Error(MethodNotAllowed, "that method is not allowed here");
    }
    return unknown();
}

}  // namespace tess::server
