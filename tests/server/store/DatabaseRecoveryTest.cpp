#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include <pqxx/pqxx>

#include "server/store/Database.h"
#include "server/support/PgCluster.h"

namespace tess::test {
namespace {

using server::Database;
using server::DatabaseUnavailable;

int64_t Answer(Database& db) {
    return db.InTransaction([](pqxx::work& w) { return w.exec1("SELECT 41 + 1")[0].as<int64_t>(); });
}

// Every backend of the pool's database ends, as a restart of the database ends them.
void TerminateBackends(PgCluster& cluster, const std::string& url) {
    pqxx::connection c(cluster.Url("postgres"));
    pqxx::nontransaction n(c);
    const auto database = url.substr(url.rfind('/') + 1, url.find('?') - url.rfind('/') - 1);
    n.exec_params("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1", database);
}

struct Cut {
    const char* name;
    std::function<void(PgCluster&, const std::string&)> cut;
};

// The pool's idle connections die with their backends; the next requests must get a fresh connection,
// not a 503 per stale connection.
TEST(DatabaseRecoveryTest, IdleConnectionsCutByTheDatabaseAreReplacedWithoutAnError) {
    const Cut cuts[] = {
        {"backends terminated", TerminateBackends},
        {"database restarted after a crash",
         [](PgCluster& cluster, const std::string&) {
             cluster.Kill9();
             cluster.StartAgain();
         }},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        auto& cluster = SharedPgCluster();
        const auto url = cluster.CreateDatabase();
        Database db(url, 4);
        {
            // Four connections made and given back idle.
            std::vector<std::thread> threads;
            for (int i = 0; i < 4; ++i)
                threads.emplace_back(
                    [&] { db.InTransaction([](pqxx::work& w) { w.exec("SELECT pg_sleep(0.05)"); }); });
            for (auto& t : threads) t.join();
        }
        c.cut(cluster, url);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Answer(db), 42) << "transaction " << i << " after the cut";
    }
}

TEST(DatabaseRecoveryTest, ADatabaseThatIsDownIsReportedUnavailableAndTheSamePoolWorksOnceItIsBack) {
    auto& cluster = SharedPgCluster();
    const auto url = cluster.CreateDatabase();
    Database db(url, 2);
    EXPECT_EQ(Answer(db), 42);
    cluster.Stop(true);
    EXPECT_THROW(Answer(db), DatabaseUnavailable);
    EXPECT_THROW(Answer(db), DatabaseUnavailable);
    cluster.StartAgain();
    EXPECT_EQ(Answer(db), 42);
}

}  // namespace
}  // namespace tess::test
