#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tess::test {

// A throwaway PostgreSQL 15 cluster in a temporary folder, reachable only through a Unix socket in that
// folder, with trust authentication for the superuser "tessaroo". PostgreSQL refuses to run as root, so
// under root it runs as the "postgres" system user (which owns the folder); otherwise as the caller.
// The server is a child of this process: it is stopped with the cluster, and killed by the kernel when
// the test binary dies, if it was started from the main thread.
class PgCluster {
public:
    // initdb (UTF8, fsync off), then starts the server with a database "tessaroo"; throws
    // std::runtime_error with the end of the server's log when either fails.
    static std::unique_ptr<PgCluster> Start();
    ~PgCluster();  // stops (immediate) and removes the folder
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A libpq URI for a database of this cluster, its host the socket folder.
    std::string Url(const std::string& database = "tessaroo") const;
    // A fresh empty database with a name of its own; returns its URL.
    std::string CreateDatabase();
    // As pg_ctl stop -m fast (or immediate) does: signals the postmaster and waits until it has gone.
    void Stop(bool immediate = false);
    // Starts on the same folder after Stop or a kill (recovering from the crash) and waits until it
    // accepts connections; nothing when it is running.
    void StartAgain();
    // A crash: SIGKILL to the postmaster named in postmaster.pid.
    void Kill9();
    std::filesystem::path Folder() const { return folder_; }
    int Port() const;

private:
    struct Account {
        bool drop = false;  // run as another user
        uid_t uid = 0;
        gid_t gid = 0;
    };

    PgCluster(std::filesystem::path folder, Account account);
    void InitDb();
    bool Running();  // reaps a postmaster that has gone
    void Launch();
    pid_t Spawn(const std::vector<std::string>& argv) const;
    std::string LogTail() const;
    [[noreturn]] void Fail(const std::string& what) const;

    std::filesystem::path folder_;
    Account account_;
    pid_t postmaster_ = -1;
    std::atomic<int> databases_{0};
};

// One cluster for a whole test binary, started on first use and stopped when the binary exits.
PgCluster& SharedPgCluster();

}  // namespace tess::test
