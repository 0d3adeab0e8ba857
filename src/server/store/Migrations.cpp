/*
 * Brings the database schema up to date, or reports what is missing, by comparing the list from
 * All() with the names stored in schema_migrations. Apply holds a PostgreSQL advisory lock from
 * before it reads that table until it returns or throws, so a second server waits and then finds
 * the work recorded. Pending takes no lock, so its answer can be outdated by the time it is used.
 */
#include "server/store/Migrations.h"

#include <set>

namespace tess::server {

namespace {

constexpr long long MigrationLock = 0x7e55a400;

void EnsureTable(pqxx::connection& connection) {
    pqxx::work w(connection);
    w.exec0("CREATE TABLE IF NOT EXISTS schema_migrations (name text PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())");
    w.commit();
}

std::set<std::string> Applied(pqxx::connection& connection) {
    pqxx::read_transaction r(connection);
    std::set<std::string> names;
    for (const auto& row : r.exec("SELECT name FROM schema_migrations")) names.insert(row[0].as<std::string>());
    return names;
}

}  // namespace

std::vector<std::string> Migrations::Apply(pqxx::connection& connection) {
    {
        pqxx::nontransaction n(connection);
        // The lock belongs to the session, not to a transaction, so it outlasts this block and the
        // commits below.
        n.exec_params("SELECT pg_advisory_lock($1)", MigrationLock);
    }
    struct Unlock {
        pqxx::connection& c;
        // Must not throw: an exception leaving a destructor ends the process.
        ~Unlock() {
            try {
                pqxx::nontransaction n(c);
                n.exec_params("SELECT pg_advisory_unlock($1)", MigrationLock);
            } catch (...) {
            }
        }
    } unlock{connection};
    EnsureTable(connection);
    const auto applied = Applied(connection);
    std::vector<std::string> done;
    for (const auto& m : All()) {
        if (applied.count(m.name)) continue;
        // The script and its record commit together. A failure keeps the migrations committed
        // before it, and the next call resumes at the one that failed.
        pqxx::work w(connection);
        w.exec(m.sql);
        w.exec_params0("INSERT INTO schema_migrations (name) VALUES ($1)", m.name);
        w.commit();
        done.push_back(m.name);
    }
    return done;
}

std::vector<std::string> Migrations::Pending(pqxx::connection& connection) {
    EnsureTable(connection);
    const auto applied = Applied(connection);
    std::vector<std::string> pending;
    for (const auto& m : All())
        if (!applied.count(m.name)) pending.push_back(m.name);
    return pending;
}

}  // namespace tess::server
