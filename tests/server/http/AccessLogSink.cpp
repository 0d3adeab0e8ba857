/*
 * Gathers entries under a mutex and wakes the waiting test at each one.
 */
#include "AccessLogSink.h"

namespace tess::server::test {

std::function<void(const AccessLogEntry&)> AccessLogSink::Callback() {
    // The callback holds a bare pointer to the sink, so the sink must outlive its use.
    return [this](const AccessLogEntry& entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
        changed_.notify_all();
    };
}

std::vector<AccessLogEntry> AccessLogSink::WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return entries_.size() >= count; });
    return entries_;
}

}  // namespace tess::server::test
