/*
 * Checks the throwaway PostgreSQL cluster that other tests build on, using real server processes,
 * signals and files. One test carries a cluster through a crash, an orderly stop and a kill from
 * outside, reading committed rows back after each restart. Another looks at the shared cluster and
 * its separate databases, and the last kills a whole process that owns a cluster. The helpers find
 * the server's process id in its data folder, try connections and wait for a process to end; each
 * opens what it needs afresh, because connections do not survive a restart.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <pqxx/pqxx>

#include "server/support/PgCluster.h"

namespace tess::test {
namespace {

// The first line of postmaster.pid is the server's process id. A missing or unreadable file gives
// 0, which must not reach kill as a target, since 0 there means the caller's own process group.
pid_t Postmaster(const PgCluster& cluster) {
    std::ifstream in(cluster.Folder() / "data/postmaster.pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// Only a failed connection counts as a no; other exceptions pass through and fail the test.
bool Accepts(const std::string& url) {
    try {
        pqxx::connection connection(url);
        return true;
    } catch (const pqxx::broken_connection&) {
        return false;
    }
}

// The query must return exactly one row, or exec1 throws. Nothing is committed, so use it for
// reading.
int Count(const std::string& url, const std::string& query) {
    pqxx::connection connection(url);
    pqxx::work work(connection);
    return work.exec1(query)[0].as<int>();
}

// Gone, or a zombie that init has yet to reap.
bool EndsWithin(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Signal 0 delivers nothing and just asks whether the process exists. ESRCH is the one
        // error that means it is gone; a lack of permission would mean it is still there.
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string field, state;
        // The fields are the id, the name in brackets and the state, so the first two are read and
        // dropped. This holds for names without spaces.
        stat >> field >> field >> state;
        if (state == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(PgClusterTest, CommittedRowsOutliveACrashAndTheFolderGoesWithTheCluster) {
    std::unique_ptr<PgCluster> cluster = PgCluster::Start();
    // Copied, because both are needed after the cluster object has been destroyed.
    const std::filesystem::path folder = cluster->Folder();
    const std::string url = cluster->Url();
    {
        pqxx::connection connection(url);
        pqxx::work work(connection);
        work.exec0("CREATE TABLE scores (player text PRIMARY KEY, score integer NOT NULL)");
        work.exec_params0("INSERT INTO scores VALUES ($1, $2), ($3, $4)", "ada", 12340, "bo", 900);
        work.commit();
    }
    const pid_t first = Postmaster(*cluster);
    ASSERT_GT(first, 0);
    if (::geteuid() == 0) {  // PostgreSQL will not run as root
        struct stat process {};
        ASSERT_EQ(::stat(("/proc/" + std::to_string(first)).c_str(), &process), 0);
        EXPECT_EQ(process.st_uid, ::getpwnam("postgres")->pw_uid);
    }

    cluster->Kill9();
    // There is no waiting here, so Kill9 must return only once the process is gone and reaped.
    EXPECT_NE(::kill(first, 0), 0);
    EXPECT_FALSE(Accepts(url));
    cluster->StartAgain();
    // 12340 + 900: both committed rows survived.
    EXPECT_EQ(Count(url, "SELECT sum(score) FROM scores"), 13240);

    cluster->Stop();
    EXPECT_FALSE(Accepts(url));
    cluster->StartAgain();
    EXPECT_EQ(Count(url, "SELECT count(*) FROM scores WHERE player = 'ada'"), 1);

    // A crash from outside, right after a commit.
    {
        pqxx::connection connection(url);
        pqxx::work work(connection);
        work.exec0("UPDATE scores SET score = 1 WHERE player = 'bo'");
        work.commit();
    }
    const pid_t second = Postmaster(*cluster);
    ASSERT_EQ(::kill(second, SIGKILL), 0);
    // The signal is sent behind the cluster's back, so the test itself waits for the end before
    // starting the server again.
    ASSERT_TRUE(EndsWithin(second, std::chrono::seconds(10)));
    cluster->StartAgain();
    // 12340 + 1: the update committed just before the kill was kept.
    EXPECT_EQ(Count(url, "SELECT sum(score) FROM scores"), 12341);

    const pid_t last = Postmaster(*cluster);
    cluster.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_NE(::kill(last, 0), 0) << "the server outlived its cluster";
}

TEST(PgClusterTest, TheSharedClusterGivesEachCallerAFreshDatabaseOverItsSocketOnly) {
    PgCluster& cluster = SharedPgCluster();
    EXPECT_EQ(&cluster, &SharedPgCluster());
    const std::string a = cluster.CreateDatabase(), b = cluster.CreateDatabase();
    EXPECT_NE(a, b);
    {
        pqxx::connection connection(a);
        pqxx::work work(connection);
        work.exec0("CREATE TABLE matches (id bigint)");
        work.commit();
    }
    // Finds the table in whichever database runs the query, which shows that the two do not share
    // tables.
    const std::string tables = "SELECT count(*) FROM information_schema.tables WHERE table_name = 'matches'";
    EXPECT_EQ(Count(a, tables), 1);
    EXPECT_EQ(Count(b, tables), 0);
    pqxx::connection connection(cluster.Url());
    pqxx::work work(connection);
    EXPECT_EQ(work.exec1("SHOW listen_addresses")[0].as<std::string>(), "");
    EXPECT_EQ(work.exec1("SHOW server_encoding")[0].as<std::string>(), "UTF8");
    EXPECT_EQ(work.exec1("SELECT current_user")[0].as<std::string>(), "tessaroo");
}

TEST(PgClusterTest, AKilledTestBinaryTakesItsServerAlongAndTheNextStartRemovesItsFolder) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t binary = ::fork();
    if (binary == 0) {  // a test binary that starts a cluster and is killed
        ::close(fds[0]);
        // Nothing may escape from the child, or it would carry on as a second copy of the test
        // program. Each failure ends in _exit, which the parent can tell from death by a signal.
        try {
            const std::unique_ptr<PgCluster> cluster = PgCluster::Start();
            const std::string report =
                std::to_string(Postmaster(*cluster)) + " " + cluster->Folder().string();
            if (::write(fds[1], report.data(), report.size()) != static_cast<ssize_t>(report.size()))
                ::_exit(2);
            ::raise(SIGKILL);  // with the cluster still up
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(fds[1]);
    std::string report(4096, '\0');
    // The parent closed its writing end first, so a child that dies without reporting ends this
    // read with 0 instead of blocking it. One read is enough for a short report sent in one write.
    const ssize_t n = ::read(fds[0], report.data(), report.size());
    ::close(fds[0]);
    int status = 0;
    ::waitpid(binary, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the cluster did not start in the child";
    ASSERT_GT(n, 0);
    std::istringstream fields(report.substr(0, static_cast<size_t>(n)));
    pid_t postmaster = 0;
    std::string folder;
    fields >> postmaster >> folder;
    ASSERT_GT(postmaster, 0);
    EXPECT_TRUE(EndsWithin(postmaster, std::chrono::seconds(10))) << "the server outlived its test binary";
    // The killed process had no chance to run destructors, so its folder remains until the next
    // start clears it.
    EXPECT_TRUE(std::filesystem::exists(folder));

    const std::unique_ptr<PgCluster> next = PgCluster::Start();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace tess::test
