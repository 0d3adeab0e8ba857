#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tess::loadgen {

// What one player saw, merged into the run's totals at the end: each endpoint's latencies, the errors
// by kind, and the submissions the server acknowledged.
class Stats {
public:
    void Latency(const std::string& endpoint, double ms) {
        latencies_[endpoint].push_back(static_cast<float>(ms));
    }
    void Error(const std::string& kind) { ++errors_[kind]; }
    void Acknowledged(int64_t match, bool bad) { acknowledged_.push_back({match, bad}); }
    void Verdict(const std::string& state) { ++verdicts_[state]; }
    void Flag(const std::string& code) { ++flags_[code]; }
    void Merge(Stats&& other);

    struct Summary {
        size_t count = 0;
        double p50 = 0, p95 = 0, p99 = 0, max = 0;
    };
    // Sorts the samples: call once, after every Merge.
    std::map<std::string, Summary> Summaries();
    size_t Requests() const;

    struct Ack {
        int64_t match = 0;
        bool bad = false;
    };
    const std::vector<Ack>& AcknowledgedSubmissions() const { return acknowledged_; }
    const std::map<std::string, int64_t>& Errors() const { return errors_; }
    const std::map<std::string, int64_t>& Verdicts() const { return verdicts_; }
    const std::map<std::string, int64_t>& Flags() const { return flags_; }

private:
    std::map<std::string, std::vector<float>> latencies_;
    std::map<std::string, int64_t> errors_, verdicts_, flags_;
    std::vector<Ack> acknowledged_;
};

}  // namespace tess::loadgen
