#pragma once

#include <string>
#include <vector>

#include <pqxx/pqxx>

namespace tess::server {

struct Migration {
    std::string name;  // NNN_what.sql: applied in the order of their names
    std::string sql;
};

// Versioned schema changes from src/server/store/migrations. Each is applied once, in a transaction of
// its own, and recorded in schema_migrations; several servers starting at once take turns on a lock.
class Migrations {
public:
    static const std::vector<Migration>& All();
    // Applies what is missing; returns the names applied. Throws on a failed migration (nothing of it stays).
    static std::vector<std::string> Apply(pqxx::connection& connection);
    // Names not applied yet.
    static std::vector<std::string> Pending(pqxx::connection& connection);
};

}  // namespace tess::server
