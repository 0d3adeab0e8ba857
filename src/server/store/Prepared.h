#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include <pqxx/pqxx>

namespace tess::server {

// A statement run as a prepared statement of its connection, named after its text: PostgreSQL parses and
// plans it at its first use on each connection instead of at every call. libpqxx defines it again on a
// new connection by itself (a definition with the same text is kept as it is).
inline std::string PreparedName(const std::string& sql) {
    char name[24];
    std::snprintf(name, sizeof name, "q%016zx", std::hash<std::string>{}(sql));
    return name;
}

template <class... Args>
pqxx::result Prepared(pqxx::transaction_base& t, const std::string& sql, Args&&... args) {
    const auto name = PreparedName(sql);
    t.conn().prepare(name, sql);
    return t.exec_prepared(name, std::forward<Args>(args)...);
}

template <class... Args>
void Prepared0(pqxx::transaction_base& t, const std::string& sql, Args&&... args) {
    const auto r = Prepared(t, sql, std::forward<Args>(args)...);
    if (!r.empty())
        throw pqxx::unexpected_rows("expected no rows from a statement, got " + std::to_string(r.size()));
}

template <class... Args>
pqxx::row Prepared1(pqxx::transaction_base& t, const std::string& sql, Args&&... args) {
    const auto r = Prepared(t, sql, std::forward<Args>(args)...);
    if (r.size() != 1)
        throw pqxx::unexpected_rows("expected one row from a statement, got " + std::to_string(r.size()));
    return r[0];
}

}  // namespace tess::server
