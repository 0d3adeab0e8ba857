/*
 * Samples the jobs table from a background thread. Start takes the first sample before that thread
 * exists, and from then on only the thread touches samples_ until Stop has joined it.
 */
#include "QueueWatch.h"

#include <memory>

#include <pqxx/pqxx>

namespace tess::loadgen {

QueueWatch::Sample QueueWatch::Take(std::chrono::steady_clock::time_point start) {
    Sample s;
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    try {
        // A new connection for each sample, so a database restart costs only the samples taken
        // while it was down.
        pqxx::connection c(url_);
        pqxx::read_transaction t(c);
        const auto r = t.exec1(
            "SELECT count(*) FILTER (WHERE state <> 'done'), count(*) FILTER (WHERE state = 'done') FROM "
            "jobs");
        s.backlog = r[0].as<int64_t>();
        s.finished = r[1].as<int64_t>();
    } catch (const std::exception&) {
        // Down for the moment (a kill test restarts it): a gap in the series.
    }
    return s;
}

void QueueWatch::Start() {
    const auto start = std::chrono::steady_clock::now();
    samples_.push_back(Take(start));
    thread_ = std::thread([this, start] {
        auto next = start;
        while (!stop_) {
            // Stepping from the previous target, not from now, keeps query time from adding up as
            // drift.
            next += std::chrono::seconds(1);
            while (!stop_ && std::chrono::steady_clock::now() < next)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Also runs once after stop_ is set, which gives the series a closing sample.
            samples_.push_back(Take(start));
        }
    });
}

void QueueWatch::Stop() {
    // Not joinable before Start or after an earlier Stop, so the destructor can call this again.
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
}

}  // namespace tess::loadgen
