#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tess::server {

class Connection;

// The open connections, so that Stop() can reach each, and their count against the limit.
class ConnectionRegistry {
public:
    explicit ConnectionRegistry(size_t limit) : limit_(limit) {}

    bool Add(const std::shared_ptr<Connection>& connection);  // false when stopped or full
    void Remove(const Connection* connection);
    // From now on Add refuses; returns the connections still open, to be shut down.
    std::vector<std::shared_ptr<Connection>> Stop();
    size_t Size() const;
    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    std::unordered_map<const Connection*, std::weak_ptr<Connection>> open_;
    size_t limit_;
    std::atomic<bool> stopped_ = false;  // written under the mutex, read without
};

}  // namespace tess::server
