#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

namespace tess::server {

// Double-entry bookkeeping in the caller's transaction. A transfer has an id chosen from what it settles
// (so doing the same thing twice cannot pay twice: the second insert of the id fails), and entries that
// sum to zero (checked here and again by the database at commit).
class Ledger {
public:
    enum class Kind { Wallet, Hold, Pool, House, Outside };
    static const char* Name(Kind kind);

    struct Entry {
        int64_t account;
        int64_t amount;  // minor units; + credits the account
    };
    struct Transfer {
        std::string id;
        std::string kind;  // deposit, withdrawal, entry_fee, payout, refund, rake ...
        std::string actor;
        std::optional<int64_t> matchId, tournamentId;
        nlohmann::json memo = nullptr;
        std::vector<Entry> entries;
    };

    // The account's id, made on first use. House and outside are single accounts (owner 0).
    static int64_t Account(pqxx::work& w, Kind kind, int64_t owner = 0);
    // Writes the transfer. False when a transfer of that id exists already (nothing is written);
    // throws ServiceError(insufficient_funds) when a wallet, hold or pool would go below zero.
    static bool Post(pqxx::work& w, const Transfer& t);
    static bool Exists(pqxx::work& w, const std::string& id);
    // The sum of the account's entries.
    static int64_t Balance(pqxx::work& w, int64_t account);

    // The books' checks: each transfer balances, each cached balance equals its entries, nothing is
    // below zero where it may not be, and all accounts together hold zero (what came in from outside is
    // inside). Empty when all hold; otherwise one line per problem.
    static std::vector<std::string> Audit(pqxx::transaction_base& t);
};

}  // namespace tess::server
