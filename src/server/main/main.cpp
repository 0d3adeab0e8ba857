// tessaroo-server: the tournament server. `serve` answers the HTTP API (and serves the web game),
// `worker` verifies submitted matches, `migrate` brings the schema up to date, `admin` is the operator's
// tool.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <thread>

#include <CLI/CLI.hpp>

#include "server/admin/Admin.h"
#include "server/api/Api.h"
#include "server/http/HttpServer.h"
#include "server/main/Secrets.h"
#include "server/store/Database.h"
#include "server/store/Migrations.h"
#include "server/tournament/Crypto.h"
#include "server/tournament/ServiceError.h"
#include "server/tournament/Settlement.h"
#include "server/verify/Worker.h"

using namespace tess::server;

namespace {

struct Common {
    std::string database;
    std::string databasePasswordFile;
};

// The database's URL, with its password (if any) handed to libpq through its environment variable so
// that it appears in no URL, log line or process list.
std::optional<std::string> DatabaseUrl(const Common& c) {
    std::string url = c.database;
    if (url.empty())
        if (const char* v = std::getenv("TESSAROO_DATABASE_URL")) url = v;
    if (url.empty()) {
        std::cerr << "tessaroo-server: no database: give --database URL or set TESSAROO_DATABASE_URL\n";
        return std::nullopt;
    }
    std::string error;
    auto password = Secrets::Read(c.databasePasswordFile, "TESSAROO_DATABASE_PASSWORD", error);
    // error can be set together with a password, as for a file with too open a mode, so it is
    // printed either way and the decision below rests on password alone.
    if (!error.empty()) std::cerr << "tessaroo-server: " << error << '\n';
    // A file that was named but gave nothing ends the attempt; with no file named, a missing
    // password is allowed and PGPASSWORD is left as it was.
    if (!password && !c.databasePasswordFile.empty()) return std::nullopt;
    // The last argument replaces a PGPASSWORD that is already set. libpq reads the variable when
    // it connects, so this has to happen before the first connection is opened.
    if (password) ::setenv("PGPASSWORD", password->c_str(), 1);
    ::unsetenv("TESSAROO_DATABASE_PASSWORD");
    return url;
}

// Uses a connection of its own, closed on return, so the check takes no slot of the pool.
// Connection and query failures come out as exceptions for the caller to handle; false means only
// that migrations are pending.
bool SchemaCurrent(Database& db) {
    auto c = db.Connect();
    const auto pending = Migrations::Pending(*c);
    if (pending.empty()) return true;
    std::cerr << "tessaroo-server: the database schema is behind (" << pending.size()
              << " migrations pending): run `tessaroo-server migrate` first\n";
    return false;
}

// SIGINT and SIGTERM are taken by one thread, which calls `stop`.
std::thread StopOnSignal(std::function<void()> stop) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // A blocked signal stays pending until sigwait takes it, instead of ending the process. The
    // mask covers the calling thread and is inherited by threads created afterwards, so call this
    // before starting threads that must not receive these signals.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // stop runs once, in an ordinary thread, so it may take locks or allocate, which a signal
    // handler may not. A second signal finds no sigwait and stays pending.
    return std::thread([set, stop = std::move(stop)] {
        int sig = 0;
        sigwait(&set, &sig);
        stop();
    });
}

// Tries the environment variable, then two places relative to the running binary, then a fixed
// path that is returned without checking that it exists.
std::string DefaultVerifier() {
    if (const char* v = std::getenv("TESSAROO_VERIFIER"); v && *v) return v;
    char self[PATH_MAX] = {};
    // readlink writes no terminating zero, so the string below is built from the returned length;
    // -1 on failure skips the search.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        const auto dir = std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path();
        // Installed side by side, or in the build tree (src/server/main beside src/app).
        for (const auto& candidate : {dir / "tessaroo", dir / "../../app/tessaroo"}) {
            // With an error_code, a folder that cannot be examined counts as a miss instead of
            // throwing, and the next candidate is tried.
            std::error_code ec;
            if (std::filesystem::exists(candidate, ec))
                return std::filesystem::weakly_canonical(candidate).string();
        }
    }
    return "/usr/bin/tessaroo";
}

}  // namespace

// Declares the options and what the subcommands do; app.parse near the end then runs the chosen
// one. Callbacks return nothing, so they report failure through status, which becomes the exit
// code.
int main(int argc, char** argv) {
    if (!Crypto::Init()) {
        std::cerr << "tessaroo-server: libsodium cannot start\n";
        return 1;
    }
    CLI::App app{"Tessaroo's tournament server"};
    app.set_config("--config", "", "a settings file (INI or TOML: the long option names as keys)");
    app.require_subcommand(1);
    Common common;
    app.add_option("--database", common.database,
                   "PostgreSQL URL (or TESSAROO_DATABASE_URL); no password in it")
        ->envname("TESSAROO_DATABASE_URL");
    app.add_option("--database-password-file", common.databasePasswordFile,
                   "file whose first line is the database password (or TESSAROO_DATABASE_PASSWORD)");

    std::unique_ptr<Database> db;
    // Call this from callbacks, once the options have been read. It stores the URL and pool size
    // without connecting, so an unreachable database shows up at the first connection. A further
    // call replaces db and leaves earlier pointers dangling.
    auto database = [&](size_t pool) -> Database* {
        auto url = DatabaseUrl(common);
        if (!url) return nullptr;
        db = std::make_unique<Database>(*url, pool);
        return db.get();
    };
    int status = 0;

    // serve
    auto* serve = app.add_subcommand("serve", "answer the HTTP API (and serve the web game with --site)");
    HttpServerOptions http;
    ApiSettings api;
    std::string site, ticketKeyFile;
    serve->add_option("--bind", http.bind, "address to listen on")->capture_default_str();
    serve->add_option("--port", http.port, "port to listen on")->capture_default_str();
    serve->add_option("--threads", http.threads, "request threads (each may hold a database connection)")
        ->capture_default_str();
    serve->add_option("--site", site, "a web build of the game to serve at /")->check(CLI::ExistingDirectory);
    serve
        ->add_option("--allow-origin", http.allowedOrigins,
                     "the origin of a web page served elsewhere that may call the API (https://host[:port]); "
                     "repeatable")
        ->check([](const std::string& origin) -> std::string {
            // regex_match needs the whole text to fit, so a path or even a trailing slash is
            // refused. An empty result tells CLI11 that the value is valid; other text is its
            // error message.
            static const std::regex form(
                R"(https?://[A-Za-z0-9.\-]+(:[0-9]{1,5})?|https?://\[[0-9A-Fa-f:.]+\](:[0-9]{1,5})?)");
            return std::regex_match(origin, form) ? std::string()
                                                  : "an origin is scheme://host[:port], nothing after it";
        });
    serve->add_option("--ticket-key-file", ticketKeyFile,
                      "file holding the 32-byte ticket signing key (or TESSAROO_TICKET_KEY)");
    serve->add_option("--max-body-bytes", http.maxBodyBytes, "largest request body")->capture_default_str();
    int64_t readTimeoutMs = http.readTimeout.count(), idleTimeoutMs = http.idleTimeout.count();
    serve
        ->add_option(
            "--read-timeout-ms", readTimeoutMs,
            "time for a request (its header and body) to arrive; a client slower than this is cut off")
        ->check(CLI::Range(int64_t(1), int64_t(3'600'000)))
        ->capture_default_str();
    serve
        ->add_option("--idle-timeout-ms", idleTimeoutMs,
                     "time a kept-alive connection may wait for its next request")
        ->check(CLI::Range(int64_t(1), int64_t(3'600'000)))
        ->capture_default_str();
    serve->add_option("--max-log-bytes", api.maxLogBytes, "largest input log once expanded")->capture_default_str();
    serve->add_option("--currency", api.currency, "the name of the minor unit")->capture_default_str();
    serve
        ->add_option("--rate-per-address", api.perAddressRate,
                     "requests per second per address (0: no limit)")
        ->capture_default_str();
    serve->add_option("--burst-per-address", api.perAddressBurst)->capture_default_str();
    serve->add_option("--rate-per-token", api.perTokenRate, "requests per second per session (0: no limit)")
        ->capture_default_str();
    serve->add_option("--burst-per-token", api.perTokenBurst)->capture_default_str();
    serve
        ->add_option("--guests-per-address", api.guestRate,
                     "new players per second per address (0: no limit)")
        ->capture_default_str();
    size_t passwordSlots = 0;
    serve->add_option("--password-slots", passwordSlots,
                      "password hashes at once; a sign-in finding none free is answered 503 (default: a "
                      "quarter of --threads)");
    // Runs its checks before anything listens: ticket key, database settings, schema. The first
    // failure sets status and returns, so a server that is not ready opens no port.
    serve->callback([&] {
        std::string error;
        auto key = Secrets::Read(ticketKeyFile, "TESSAROO_TICKET_KEY", error);
        if (!error.empty()) std::cerr << "tessaroo-server: " << error << '\n';
        ::unsetenv("TESSAROO_TICKET_KEY");
        if (!key) {
            std::cerr
                << "tessaroo-server: no ticket key: give --ticket-key-file FILE or set TESSAROO_TICKET_KEY "
                   "(32 random bytes in base64, e.g. `head -c32 /dev/urandom | base64`)\n";
            status = 1;
            return;
        }
        auto signer = TicketSigner::FromSecret(*key);
        if (!signer) {
            std::cerr << "tessaroo-server: the ticket key is not 32 bytes in base64 or hex\n";
            status = 1;
            return;
        }
        http.readTimeout = std::chrono::milliseconds(readTimeoutMs);
        http.idleTimeout = std::chrono::milliseconds(idleTimeoutMs);
        // With 16 threads this gives 4 slots; with 3 the division gives 0 and max raises it to 1,
        // so that one sign-in can still hash.
        api.passwordSlots = passwordSlots ? passwordSlots : std::max<size_t>(1, static_cast<size_t>(http.threads) / 4);
        // Two connections more than request threads: 8 threads make a pool of 10, so requests
        // holding one each cannot use it up.
        Database* d = database(static_cast<size_t>(http.threads) + 2);
        if (!d) {
            status = 1;
            return;
        }
        try {
            if (!SchemaCurrent(*d)) {
                status = 1;
                return;
            }
        } catch (const std::exception& e) {
            std::cerr << "tessaroo-server: " << e.what() << '\n';
            status = 1;
            return;
        }
        if (!site.empty()) http.siteDir = site;
        http.accessLog = [](const AccessLogEntry& e) {
            // One line per request: never the query string or headers, which can carry tokens.
            char ms[32];
            std::snprintf(ms, sizeof ms, "%.1f", e.milliseconds);
            std::string line = e.remoteAddress + ' ' + e.method + ' ' + e.path + ' ' +
                               std::to_string(e.status) + ' ' + std::to_string(e.bytesOut) + ' ' + ms +
                               "ms\n";
            std::cout << line << std::flush;
        };
        // Declared before server, hence destroyed after it: the server's request function holds a
        // reference to handler. The signer is moved out here and must not be used again.
        Api handler(*d, std::move(*signer), api);
        HttpServer server(http, [&](const HttpRequest& r) { return handler.Handle(r); });
        if (!server.Listen(error)) {
            std::cerr << "tessaroo-server: " << error << '\n';
            status = 1;
            return;
        }
        std::cout << "tessaroo-server: serving on http://" << http.bind << ':' << server.Port() << '/'
                  << std::endl;
        // Started before Run so that any threads created in Run inherit the blocked signals.
        auto stopper = StopOnSignal([&] { server.Stop(); });
        server.Run();
        // If Run returns without a signal, the thread still sits in sigwait and joining it would
        // hang. Destroying it while joinable would call std::terminate, hence the detach.
        stopper.detach();
    });

    // worker
    auto* worker = app.add_subcommand(
        "worker", "verify submitted matches (any number, on any machines, share one database)");
    WorkerSettings ws;
    double cpu = ws.limits.cpuSeconds;
    // Given by the operator in units of 1,048,576 bytes and shifted back in the callback: 512
    // becomes 536,870,912 bytes, and 0 stays 0 for no limit.
    size_t memoryMb = ws.limits.memoryBytes >> 20;
    int64_t timeoutSeconds = 30, leaseSeconds = ws.lease.count();
    bool once = false;
    worker->add_option("--verifier", ws.verifier,
                       "the game's binary (default: beside this one, or $TESSAROO_VERIFIER)");
    worker->add_option("--id", ws.id, "this worker's name in leases and the audit log (default host:pid)");
    worker->add_option("--sandbox-user", ws.runAsUser, "when run as root, verifiers run as this user")
        ->capture_default_str();
    worker->add_option("--cpu-seconds", cpu, "CPU limit per verification")->capture_default_str();
    worker->add_option("--memory-mb", memoryMb, "address-space limit per verification (0: none)")
        ->capture_default_str();
    worker->add_option("--timeout-seconds", timeoutSeconds, "wall-clock limit per verification")
        ->capture_default_str();
    worker->add_option("--lease-seconds", leaseSeconds, "a job's lease; another worker takes it after")
        ->capture_default_str();
    worker->add_option("--max-attempts", ws.maxAttempts, "a job failing this often is flagged")
        ->capture_default_str();
    worker->add_flag("--once", once, "verify what is queued, sweep once, and exit");
    bool noHumanChecks = false;
    worker->add_flag("--no-human-checks", noHumanChecks,
                     "do not flag pointer timing that is not a person's (for bots' tournaments and tests)");
    worker->callback([&] {
        if (ws.verifier.empty()) ws.verifier = DefaultVerifier();
        ws.limits.cpuSeconds = cpu;
        ws.limits.memoryBytes = memoryMb << 20;
        ws.limits.wallTimeout = std::chrono::seconds(timeoutSeconds);
        ws.lease = std::chrono::seconds(leaseSeconds);
        ws.fairPlay.humanChecks = !noHumanChecks;
        Database* d = database(2);
        if (!d) {
            status = 1;
            return;
        }
        try {
            if (!SchemaCurrent(*d)) {
                status = 1;
                return;
            }
            Worker w(*d, ws);
            std::cout << "tessaroo-server: worker " << w.Settings().id << " verifying with " << ws.verifier
                      << std::endl;
            std::atomic<bool> stop{false};
            // Works until RunOne returns false, then sweeps under this worker's name. It returns
            // before the signal thread is set up, so this branch does not block SIGINT and
            // SIGTERM.
            if (once) {
                while (w.RunOne()) {
                }
                Settlement::Sweep(*d, "worker:" + w.Settings().id);
                return;
            }
            auto stopper = StopOnSignal([&] { stop = true; });
            w.Run(stop);
            stopper.detach();
        } catch (const std::exception& e) {
            std::cerr << "tessaroo-server: " << e.what() << '\n';
            status = 1;
        }
    });

    // migrate
    auto* migrate = app.add_subcommand("migrate", "bring the database schema up to date");
    // Skips SchemaCurrent, since pending migrations are what this command is for. It works on a
    // connection of its own, so the pool itself lends nothing.
    migrate->callback([&] {
        Database* d = database(1);
        if (!d) {
            status = 1;
            return;
        }
        try {
            auto c = d->Connect();
            const auto applied = Migrations::Apply(*c);
            std::cout << "tessaroo-server: " << applied.size() << " migrations applied";
            for (const auto& name : applied) std::cout << ' ' << name;
            std::cout << '\n';
        } catch (const std::exception& e) {
            std::cerr << "tessaroo-server: migration failed: " << e.what() << '\n';
            status = 1;
        }
    });

    // admin
    auto* admin = app.add_subcommand("admin", "the operator's tool");
    // The database is passed as a function because the options are not parsed yet at this point.
    Admin::AddCommands(
        *admin,
        [&]() -> Database& {
            Database* d = database(1);
            // A reference cannot express failure, so this unwinds to the CLI::Error handler below
            // and exits with 1; DatabaseUrl has already printed the reason.
            if (!d) throw CLI::RuntimeError(1);
            return *d;
        },
        std::cout);

    try {
        // The chosen callback runs inside this call, so exceptions it lets through land in the
        // handlers below.
        app.parse(argc, argv);
    } catch (const CLI::Error& e) {
        return app.exit(e);
    } catch (const ServiceError& e) {
        std::cerr << "tessaroo-server: " << e.what() << '\n';
        // A 404 from a service exits with 4, which a script can tell from the 1 of other failures.
        return e.Code().status == 404 ? 4 : 1;
    } catch (const DatabaseUnavailable& e) {
        // DatabaseUnavailable is a std::runtime_error, so its handler must stay ahead of the
        // std::exception one.
        std::cerr << "tessaroo-server: the database is not reachable: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "tessaroo-server: " << e.what() << '\n';
        return 1;
    }
    return status;
}
