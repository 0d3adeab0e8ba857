#pragma once

#include <string>
#include <vector>

#include <pqxx/pqxx>

namespace tess::server {

// What `admin check` looks for, as one line per problem: the ledger's own audit (every transfer sums
// to zero, each cached balance equals its entries, nothing below zero, all accounts together hold what
// came in from outside), each transfer the rules call for present (a join's entry fee, a settled or
// refunded duel's, a settled leaderboard's), at most one verdict per match, every submission stored
// with its log and a job, every job finished or claimable, and no match left past its time.
class BooksCheck {
public:
    static std::vector<std::string> Problems(pqxx::transaction_base& t);
};

}  // namespace tess::server
