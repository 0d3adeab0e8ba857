#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include "server/tournament/ServiceError.h"

namespace tess::server {

class TicketSigner;

// A player's matches: joining (the entry fee is held), the ticket, running scores, the submission and
// its result.
class Matches {
public:
    // Idempotent under the client's key: the same key answers the same match.
    static nlohmann::json Join(pqxx::work& w, int64_t player, int64_t tournament, const std::string& clientKey);
    // Issues the ticket (the same one again when asked again).
    static nlohmann::json Start(pqxx::work& w, int64_t player, int64_t match, const TicketSigner& signer);
    static void ReportScore(pqxx::work& w, int64_t player, int64_t match, int64_t score);

    struct Submission {
        std::string ticket;
        int64_t score = 0;
        std::string logGz;   // as uploaded
        std::string logSha;  // of the expanded log
        size_t logBytes = 0;
    };
    // The answer, and a refusal to send once the transaction is committed (a refused late or duplicate
    // submission is recorded, so the refusal must not roll the record back).
    struct Outcome {
        nlohmann::json answer;
        std::optional<ServiceError> refusal;
        bool queued = false;  // a new job: wake the workers once the transaction is committed
    };
    static Outcome Submit(pqxx::work& w, int64_t player, int64_t match, const Submission& s, const TicketSigner& signer);
    // Tells idle workers a job is queued, outside the transaction that queued it: a notification
    // queued within a transaction takes a lock that every notifying commit waits for, so submissions
    // would commit one at a time, each through its flush to disk, and never share one. Workers also
    // look for jobs every second, so a notification that fails delays a job and loses nothing.
    static void WakeWorkers(pqxx::transaction_base& t);
    // The player gave the match up (or the client found it died mid-match): it is forfeit.
    static nlohmann::json Abandon(pqxx::work& w, int64_t player, int64_t match);
    static nlohmann::json Result(pqxx::transaction_base& t, int64_t player, int64_t match);
};

}  // namespace tess::server
