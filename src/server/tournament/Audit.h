#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

namespace tess::server {

// The append-only record of every change of state and who made it, written in the transaction that
// makes the change.
struct AuditRecord {
    std::string actor;   // player:ID, admin:NAME, worker:ID, system
    std::string action;  // join, start, submit, verdict, settle, credit ...
    std::optional<int64_t> player, tournament, match;
    nlohmann::json detail = nullptr;
};
void WriteAudit(pqxx::work& w, const AuditRecord& r);
std::string PlayerActor(int64_t player);

}  // namespace tess::server
