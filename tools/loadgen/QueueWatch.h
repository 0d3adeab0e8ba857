#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tess::loadgen {

// The verification queue as the database sees it, sampled once a second on a thread of its own: jobs
// waiting or running (the backlog) and jobs finished (for verified matches per second).
class QueueWatch {
public:
    struct Sample {
        double seconds = 0;                   // since Start
        int64_t backlog = -1, finished = -1;  // -1: the database did not answer
    };
    explicit QueueWatch(std::string databaseUrl) : url_(std::move(databaseUrl)) {}
    ~QueueWatch() { Stop(); }
    void Start();
    void Stop();
    const std::vector<Sample>& Samples() const { return samples_; }  // after Stop

private:
    Sample Take(std::chrono::steady_clock::time_point start);

    std::string url_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<Sample> samples_;
};

}  // namespace tess::loadgen
