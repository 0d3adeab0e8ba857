#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

namespace tess::server {

// Players and their sessions. A session token is handed out once and kept only as its hash.
class Players {
public:
    struct Session {
        int64_t playerId = 0;
        std::string name;
        std::string token;  // the only copy; the database keeps its hash
    };
    static Session CreateGuest(pqxx::work& w, const std::string& name, const std::string& address);
    static Session SignIn(pqxx::work& w, const std::string& name, const std::string& password);
    static void SetPassword(pqxx::work& w, int64_t player, const std::string& password);
    // The player a token belongs to; null for an unknown token.
    static std::optional<int64_t> Authenticate(pqxx::transaction_base& t, const std::string& token);
    static void SignOut(pqxx::work& w, const std::string& token);
    // Name, balance, rating and the latest matches.
    static nlohmann::json Me(pqxx::work& w, int64_t player);
    static std::optional<int64_t> FindByName(pqxx::transaction_base& t, const std::string& name);
};

}  // namespace tess::server
