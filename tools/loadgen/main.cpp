// tessaroo-loadgen: simulated players against a tessaroo-server on this machine. Each player loops
// sign-in, join, start, running scores, submit and result polling with logs the game's bot recorded
// beforehand; the run ends with one table: requests per second, latency by endpoint, verified matches
// per second, the verification backlog over time, errors by kind and the CPU of the watched processes.
#include <pthread.h>
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include <CLI/CLI.hpp>
#include <boost/asio/ip/address.hpp>
#include <nlohmann/json.hpp>

#include "LogBook.h"
#include "Player.h"
#include "ProcessCpu.h"
#include "QueueWatch.h"
#include "Stats.h"

using namespace tess::loadgen;

namespace {

// Four 32-bit draws of eight hex digits each make 32 characters; the 33rd byte holds the
// terminating zero.
std::string RandomText() {
    std::random_device rd;
    char out[33];
    std::snprintf(out, sizeof out, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
    return out;
}

// Prints the figures and puts most of them into report as well. Rates are divided by seconds, the
// time the run really took, which must be above zero. Summaries sorts the samples in place, so
// stats is not const and must already hold every player's share.
void PrintTable(Stats& stats, double seconds, const std::vector<QueueWatch::Sample>& queue,
                const std::map<std::string, double>& cpu, size_t players, nlohmann::json& report) {
    const auto summaries = stats.Summaries();
    std::printf("players %zu, %.1f s measured, %zu requests: %.1f requests/s\n", players, seconds,
                stats.Requests(), static_cast<double>(stats.Requests()) / seconds);
    report["players"] = players;
    report["seconds"] = seconds;
    report["requestsPerSecond"] = static_cast<double>(stats.Requests()) / seconds;
    std::printf("%-10s %9s %9s %9s %9s %9s %9s\n", "endpoint", "requests", "req/s", "p50 ms", "p95 ms",
                "p99 ms", "max ms");
    for (const auto& [endpoint, s] : summaries) {
        std::printf("%-10s %9zu %9.1f %9.1f %9.1f %9.1f %9.1f\n", endpoint.c_str(), s.count,
                    static_cast<double>(s.count) / seconds, s.p50, s.p95, s.p99, s.max);
        report["endpoints"][endpoint] = {
            {"requests", s.count}, {"p50", s.p50}, {"p95", s.p95}, {"p99", s.p99}, {"max", s.max}};
    }
    const auto& acks = stats.AcknowledgedSubmissions();
    size_t bad = 0;
    // A bool adds 0 or 1, so this counts the wrong claims.
    for (const auto& a : acks) bad += a.bad;
    std::printf("submissions acknowledged %zu (%.2f/s; %zu with a wrong score claimed)\n", acks.size(),
                static_cast<double>(acks.size()) / seconds, bad);
    report["submissionsPerSecond"] = static_cast<double>(acks.size()) / seconds;
    report["submissions"] = acks.size();
    std::printf("results seen:");
    for (const auto& [k, v] : stats.Verdicts())
        std::printf(" %s %lld;", k.c_str(), static_cast<long long>(v));
    std::printf("\nflags seen:");
    for (const auto& [k, v] : stats.Flags()) std::printf(" %s %lld;", k.c_str(), static_cast<long long>(v));
    std::printf("\n");
    report["verdicts"] = stats.Verdicts();
    report["flags"] = stats.Flags();
    // Verified per second from the database's count of finished jobs, first sample to last that answered.
    const QueueWatch::Sample* first = nullptr;
    const QueueWatch::Sample* last = nullptr;
    for (const auto& s : queue)
        if (s.finished >= 0) {
            if (!first) first = &s;
            last = &s;
        }
    // A rate needs two answered samples at different times: 40 jobs finished at 0 s and 340 at 30
    // s give 10 per second. Without them the backlog is left out too, from both the table and the
    // report.
    if (first && last && last->seconds > first->seconds) {
        const double rate =
            static_cast<double>(last->finished - first->finished) / (last->seconds - first->seconds);
        std::printf("verified %lld matches: %.2f/s\n",
                    static_cast<long long>(last->finished - first->finished), rate);
        report["verifiedPerSecond"] = rate;
        std::printf("backlog (jobs queued or running) over time:");
        // Thins the printed series to about a dozen values: 121 samples give a step of 10 and 13
        // values, while fewer than 24 are all printed. The report gets every sample, with -1 where
        // the table shows a dash.
        const size_t step = std::max<size_t>(1, queue.size() / 12);
        for (size_t i = 0; i < queue.size(); i += step)
            std::printf(" %.0fs:%s", queue[i].seconds,
                        queue[i].backlog < 0 ? "-" : std::to_string(queue[i].backlog).c_str());
        std::printf(" end:%lld\n", static_cast<long long>(queue.back().backlog));
        for (const auto& s : queue) report["backlog"].push_back({s.seconds, s.backlog});
    }
    std::printf("errors:");
    if (stats.Errors().empty()) std::printf(" none");
    for (const auto& [k, v] : stats.Errors())
        std::printf(" [%s] %lld;", k.c_str(), static_cast<long long>(v));
    std::printf("\n");
    report["errors"] = stats.Errors();
    if (!cpu.empty()) {
        std::printf("CPU (cores busy on average):");
        // CPU seconds over elapsed seconds: 45 CPU seconds in a 30-second run print as 1.50 cores.
        for (const auto& [k, v] : cpu) std::printf(" %s %.2f;", k.c_str(), v / seconds);
        std::printf("\n");
        for (const auto& [k, v] : cpu) report["cpuCores"][k] = v / seconds;
    }
}

}  // namespace

// Works in stages that depend on each other: check the options, load the logs, enrol the players,
// sign them in, switch them to the run's settings, run, then report. Returns 2 for a bad host or
// watch option, and 1 when the logs, the enrolment or the sign-in fail.
int main(int argc, char** argv) {
    CLI::App app{"Simulated players against a tessaroo-server on this machine"};
    PlayerSettings ps;
    size_t players = 100;
    double seconds = 30, badShare = 0, playSeconds = 0;
    int pollMs = 250, timeoutMs = 15000;
    // The random part of the prefix keeps the names of separate runs apart. A run with --enrolled
    // therefore has to be given the earlier run's prefix, and its password as well, since both
    // defaults change each time.
    std::string manifest, database, acksFile, jsonFile, prefix = "load" + RandomText().substr(0, 6) + "-";
    std::vector<std::string> watch;
    app.add_option("--host", ps.host, "the server's address (loopback only)")->capture_default_str();
    std::vector<uint16_t> ports;
    app.add_option("--port", ports, "the server's port (several: the players are spread over them)")
        ->required();
    app.add_option("--tournament", ps.tournament,
                   "the tournament the players join (leaderboard, shared seed)")
        ->required();
    app.add_option("--logs", manifest, "manifest of prerecorded logs: lines \"SCORE FILE\"")->required();
    app.add_option("--players", players, "simulated players, each on a connection and a thread of its own")
        ->capture_default_str();
    app.add_option("--seconds", seconds, "length of the measured run")->capture_default_str();
    app.add_option("--rounds", ps.rounds, "matches per player, then it stops (0: for --seconds)")
        ->capture_default_str();
    // The leading exclamation mark makes the flag store false, so giving --no-poll turns poll off;
    // --sign-in-once clears lobby in the same way.
    app.add_flag("!--no-poll", ps.poll, "submit without waiting for the results (to fill the queue)");
    app.add_flag("!--sign-in-once", ps.lobby,
                 "sign in on the first match only; no lobby, no sign-in by password after it");
    app.add_option("--password-share", ps.passwordShare,
                   "share of rounds that sign in by name and password; the others open the lobby "
                   "(GET /v1/me) with the session the player keeps")
        ->capture_default_str();
    std::string password = RandomText();
    app.add_option("--password", password, "every player's password (default: a random one)");
    app.add_option("--bad-share", badShare,
                   "share of submissions that claim a score the replay will not give")
        ->capture_default_str();
    app.add_option("--score-reports", ps.scoreReports, "running scores reported per match")
        ->capture_default_str();
    app.add_option("--play-seconds", playSeconds,
                   "time from ticket to submission (0: at once, faster than real time)")
        ->capture_default_str();
    app.add_option("--poll-ms", pollMs, "result polling interval")->capture_default_str();
    double rampSeconds = 0;
    app.add_option("--ramp-seconds", rampSeconds,
                   "each player's first round begins at a random moment within this time (0: all at once)")
        ->capture_default_str();
    app.add_option("--timeout-ms", timeoutMs, "per request")->capture_default_str();
    app.add_option("--name-prefix", prefix, "players are named PREFIX0, PREFIX1...");
    app.add_option("--database", database, "PostgreSQL URL, for the verification queue's figures");
    app.add_option("--watch", watch, "GROUP=PID: CPU of this process and its descendants, added up by group");
    app.add_option("--acks", acksFile, "write the acknowledged submissions here (\"MATCH good|bad\" lines)");
    app.add_option("--json", jsonFile, "write the figures here as JSON");
    // enrolled_ is the option; the counter named enrolled further down holds how many players are
    // ready.
    bool enrolOnly = false, enrolled_ = false;
    app.add_flag("--enrol-only", enrolOnly, "make the players (guests with the password) and stop");
    app.add_flag("--enrolled", enrolled_,
                 "the players were made by an earlier --enrol-only with the same prefix and password");
    app.add_option("--retries", ps.retries, "of a request with no answer or a 503, 250 ms apart")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(ps.host, ec);
    if (ec || !address.is_loopback()) {
        std::cerr << "tessaroo-loadgen: --host must be a loopback address\n";
        return 2;
    }
    ProcessCpu cpu;
    for (const auto& w : watch) {
        const auto eq = w.find('=');
        if (eq == std::string::npos) {
            std::cerr << "tessaroo-loadgen: --watch takes GROUP=PID\n";
            return 2;
        }
        // "db=1234" watches pid 1234 in group db. Repeating a group name adds another process to
        // the same total.
        cpu.Watch(w.substr(0, eq), static_cast<pid_t>(std::stol(w.substr(eq + 1))));
    }
    // Declared before the players, which keep a reference to it, so it is destroyed after them.
    LogBook logs;
    try {
        logs = LogBook::Load(manifest);
    } catch (const std::exception& e) {
        std::cerr << "tessaroo-loadgen: " << e.what() << '\n';
        return 1;
    }
    ps.timeout = std::chrono::milliseconds(timeoutMs);
    ps.pollEvery = std::chrono::milliseconds(pollMs);
    // Converted after multiplying, so fractions of a second count: 2.5 becomes 2500 ms.
    ps.play = std::chrono::milliseconds(static_cast<int64_t>(playSeconds * 1000));
    ps.badShare = badShare;
    ps.ramp = std::chrono::milliseconds(static_cast<int64_t>(rampSeconds * 1000));

    // Enrol every player first (guest and password): not part of the measured run.
    std::vector<std::unique_ptr<Player>> crowd;
    std::random_device rd;
    // Call gives up its retries once until has passed, so the set-up needs a deadline of its own;
    // the run's deadline is set later.
    ps.until = Clock::now() + std::chrono::hours(1);
    // The limits asked for are put aside here, because the set-up uses longer ones; they are
    // restored before the run.
    const auto timeout = ps.timeout;
    const auto retries = ps.retries;
    ps.retries = 100000;  // told to come back while the hashing slots are busy
    ps.timeout =
        std::max(ps.timeout, std::chrono::milliseconds(120000));  // hashing a password waits its turn
    for (size_t i = 0; i < players; ++i) {
        // Players take the ports in turn: with two ports, players 0, 2 and 4 use the first and 1,
        // 3 and 5 the second.
        ps.port = ports[i % ports.size()];
        crowd.push_back(std::make_unique<Player>(prefix + std::to_string(i), password, ps, logs,
                                                 (uint64_t(rd()) << 32) | rd()));
    }
    // One record per player, so the threads never write to the same one. These requests stay out
    // of the run's figures; only their errors are shown if the enrolment fails.
    std::vector<Stats> enrolStats(players);
    // With --enrolled the counter starts at the full number, so the check below passes without a
    // request.
    std::atomic<size_t> enrolled{enrolled_ ? players : 0};
    if (!enrolled_) {
        // A few at a time: each sets a password, whose hash takes the server a while on purpose.
        std::atomic<size_t> next{0};
        std::vector<std::thread> threads;
        for (size_t k = 0; k < std::min<size_t>(players, 16); ++k)
            threads.emplace_back([&] {
                // The atomic next++ hands each index to exactly one thread, so no player is used
                // by two threads at once. Enrol's result adds 1 for a success and 0 for a failure.
                for (size_t i; (i = next++) < players;) enrolled += crowd[i]->Enrol(enrolStats[i]);
            });
        for (auto& t : threads) t.join();
    }
    // One missing player is enough to stop here, so the run never measures a smaller crowd than
    // was asked for.
    if (enrolled != players) {
        Stats all;
        for (auto& s : enrolStats) all.Merge(std::move(s));
        std::cerr << "tessaroo-loadgen: only " << enrolled << " of " << players
                  << " players could enrol; errors:";
        for (const auto& [k, v] : all.Errors()) std::cerr << " [" << k << "] " << v;
        std::cerr << '\n';
        return 1;
    }
    if (enrolOnly) return 0;

    // Each player signs in once before the measured run, as the game does once and keeps its session:
    // in the run, a share of the rounds (--password-share) signs in by password again.
    if (ps.lobby) {
        // Without the lobby this stage is skipped: players enrolled just now use their enrolment
        // token, and those from an earlier run have none and sign in during their first round.
        std::atomic<size_t> next{0}, signedIn{0};
        std::vector<Stats> signInStats(players);
        std::vector<std::thread> threads;
        for (size_t k = 0; k < std::min<size_t>(players, 16); ++k)
            threads.emplace_back([&] {
                for (size_t i; (i = next++) < players;) signedIn += crowd[i]->SignIn(signInStats[i]);
            });
        for (auto& t : threads) t.join();
        // The sign-in records are dropped, so these requests do not appear in the results either.
        if (signedIn != players) {
            std::cerr << "tessaroo-loadgen: only " << signedIn << " of " << players
                      << " players could sign in\n";
            return 1;
        }
    }

    // The measured run. SIGTERM or SIGINT ends it early, with its figures.
    static std::atomic<bool> stop{false};
    // The flag reaches the players through Retune below. During the set-up their stop pointer is
    // null, and a signal still has its default effect of ending the program.
    ps.stop = &stop;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked before the queue and player threads are started, because new threads inherit the
    // mask. Otherwise a signal could be delivered to one of them and end the process without its
    // figures.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Detached because it may wait for a signal that never comes. The signal set is copied into it
    // and stop is static, so it uses nothing from the stack of main.
    std::thread([signals] {
        int sig = 0;
        sigwait(&signals, &sig);
        stop = true;
    }).detach();
    ps.timeout = timeout;
    ps.retries = retries;
    // Counted from here, so enrolment and sign-in take nothing from the measured time.
    ps.until = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    for (size_t i = 0; i < players; ++i) {
        // Follows the same rule as when the players were made. Retune changes the settings and the
        // time limit, but the client keeps the port it was built with.
        ps.port = ports[i % ports.size()];
        crowd[i]->Retune(ps);
    }
    std::unique_ptr<QueueWatch> queue;
    if (!database.empty()) {
        queue = std::make_unique<QueueWatch>(database);
        // The first sample is taken inside this call, before any player starts, and serves as the
        // starting count for the verified rate.
        queue->Start();
    }
    // The watched processes may have run for a long time already, so their totals so far are noted
    // and subtracted afterwards.
    const auto cpuBefore = cpu.Read();
    const auto start = Clock::now();
    std::vector<Stats> stats(players);
    {
        std::vector<std::thread> threads;
        // The index is copied into each thread because the loop goes on changing it. The stats
        // vector already has its full size, so its elements stay in place while the threads write
        // to them.
        for (size_t i = 0; i < players; ++i) threads.emplace_back([&, i] { crowd[i]->Run(stats[i]); });
        for (auto& t : threads) t.join();
    }
    // Measured, not taken from --seconds: requests still open at the deadline run on past it, and
    // a signal or --rounds can end the run sooner.
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    auto cpuAfter = cpu.Read();
    for (auto& [k, v] : cpuAfter) v -= cpuBefore.count(k) ? cpuBefore.at(k) : 0;
    // Has to come before Samples is read, since the sampling thread may still be adding to the
    // series.
    if (queue) queue->Stop();
    Stats all;
    // The player threads have been joined, so their records can be moved from without locking.
    for (auto& s : stats) all.Merge(std::move(s));
    nlohmann::json report;
    PrintTable(all, took, queue ? queue->Samples() : std::vector<QueueWatch::Sample>{}, cpuAfter, players,
               report);
    if (!acksFile.empty()) {
        std::ofstream out(acksFile);
        // Gives lines such as "812 good"; bad marks a submission that claimed a wrong score. They
        // are written after an early stop by signal too.
        for (const auto& a : all.AcknowledgedSubmissions()) out << a.match << (a.bad ? " bad\n" : " good\n");
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before main returns.
    if (!jsonFile.empty()) std::ofstream(jsonFile) << report.dump(1) << '\n';
    return 0;
}
