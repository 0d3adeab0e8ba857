#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <pqxx/pqxx>

namespace tess::server {

// The database cannot be reached (down, restarting, refusing connections, out of room): requests answer
// 503 and are safe to retry.
class DatabaseUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A fixed number of connections shared by threads. A connection that broke is dropped and a new one
// made on the next checkout, so the pool recovers by itself once the database is back.
class Database {
public:
    Database(std::string url, size_t size);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    class Lease {
    public:
        Lease(Database& db, std::unique_ptr<pqxx::connection> c) : db_(&db), c_(std::move(c)) {}
        Lease(Lease&& o) noexcept : db_(o.db_), c_(std::move(o.c_)) { o.db_ = nullptr; }
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        pqxx::connection& operator*() { return *c_; }
        pqxx::connection* operator->() { return c_.get(); }
        // The connection is not given back (it broke, or its session state is unknown).
        void Discard() { c_.reset(); }

    private:
        Database* db_;
        std::unique_ptr<pqxx::connection> c_;
    };

    // Waits up to `wait` for a free connection; throws DatabaseUnavailable when none comes or none
    // can be made.
    Lease Acquire(std::chrono::milliseconds wait = std::chrono::milliseconds(5000));

    // Runs fn(pqxx::work&) in a transaction and commits; retried (up to `attempts`) when the database
    // reports a serialization failure or deadlock. A broken connection throws DatabaseUnavailable.
    // With Tx = pqxx::nontransaction, fn's statements run each on its own without BEGIN and COMMIT: for
    // a single read, two rounds of the database fewer.
    template <class Tx = pqxx::work, class Fn>
    auto InTransaction(Fn&& fn, int attempts = 4) -> decltype(fn(std::declval<Tx&>()));

    const std::string& Url() const { return url_; }
    // Opens a connection of its own (not from the pool): workers listening for notifications, the admin tool.
    std::unique_ptr<pqxx::connection> Connect() const;

private:
    void GiveBack(std::unique_ptr<pqxx::connection> c);
    void DropIdle();

    std::string url_;
    size_t size_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    size_t out_ = 0;  // connections lent or being made
};

template <class Tx, class Fn>
auto Database::InTransaction(Fn&& fn, int attempts) -> decltype(fn(std::declval<Tx&>())) {
    // A restart of the database cuts every idle connection of the pool at once. The first one found cut
    // drops the others and the transaction runs again once, on a new connection: it never committed (a
    // cut during the commit is in doubt and not run again), so running it again applies it once.
    bool reconnected = false;
    for (int attempt = 1;; ++attempt) {
        auto lease = Acquire();
        const auto cut = [&](const char* what) {
            lease.Discard();
            DropIdle();
            if (reconnected) throw DatabaseUnavailable(what);
            reconnected = true;
        };
        try {
            Tx w(*lease);
            if constexpr (std::is_void_v<decltype(fn(w))>) {
                fn(w);
                w.commit();
                return;
            } else {
                auto result = fn(w);
                w.commit();
                return result;
            }
        } catch (const pqxx::broken_connection& e) {
            cut(e.what());
        } catch (const pqxx::in_doubt_error& e) {
            lease.Discard();
            throw DatabaseUnavailable(e.what());
        } catch (const pqxx::transaction_rollback& e) {  // serialization failure, deadlock
            if (attempt >= attempts) throw;
        } catch (const pqxx::sql_error& e) {
            // The server going away mid-statement (admin shutdown, crash) and a full disk come as SQL errors.
            const std::string state = e.sqlstate();
            if (state.rfind("57P", 0) == 0 || state.rfind("08", 0) == 0) {
                cut(e.what());
            } else if (state == "53100" || state == "53300") {
                lease.Discard();
                throw DatabaseUnavailable(e.what());
            } else {
                throw;
            }
        } catch (const pqxx::failure& e) {
            // A connection found closed when the transaction begins ("not connected").
            if (lease->is_open()) throw;
            cut(e.what());
        }
    }
}

}  // namespace tess::server
