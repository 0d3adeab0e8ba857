#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "server/http/AccessLogEntry.h"

namespace tess::server::test {

// Collects access log entries from the server's threads. An entry is written once the answer is out,
// so a client can hold its answer before the entry exists: tests wait for the count they expect.
class AccessLogSink {
public:
    std::function<void(const AccessLogEntry&)> Callback();
    // The entries once there are at least `count` (fewer if they do not come within a few seconds).
    std::vector<AccessLogEntry> WaitFor(size_t count);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<AccessLogEntry> entries_;
};

}  // namespace tess::server::test
