#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
    // Signing in is three steps so that no database connection waits on the password's hash: the
    // player's stored hash (null for an unknown name or no password set), the check, then the session.
    struct Credentials {
        int64_t playerId = 0;
        std::string name;
        std::string passwordHash;  // empty: no password set
    };
    static std::optional<Credentials> FindCredentials(pqxx::transaction_base& t, const std::string& name);
    // Whether the password signs these credentials in. An unknown name and a player without a password
    // are checked against a stand-in hash all the same: the answer takes as long as a wrong password's,
    // so its time tells nobody which names exist.
    using PasswordCheck = std::function<bool(const std::string& hash, std::string_view password)>;
    static bool PasswordMatches(const std::optional<Credentials>& who, std::string_view password,
                                const PasswordCheck& check);
    static bool PasswordMatches(const std::optional<Credentials>& who, std::string_view password);
    static Session OpenSession(pqxx::work& w, const Credentials& who);
    // A new password's hash (argon2id), computed outside any transaction, then stored.
    static std::string HashNewPassword(const std::string& password);
    static void StorePasswordHash(pqxx::work& w, int64_t player, const std::string& hash);
    // The player a token belongs to; null for an unknown token.
    static std::optional<int64_t> Authenticate(pqxx::transaction_base& t, const std::string& token);
    static void SignOut(pqxx::work& w, const std::string& token);
    // Name, balance, rating and the latest matches.
    static nlohmann::json Me(pqxx::work& w, int64_t player);
    static std::optional<int64_t> FindByName(pqxx::transaction_base& t, const std::string& name);
};

}  // namespace tess::server
