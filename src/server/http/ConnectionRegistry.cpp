#include "server/http/ConnectionRegistry.h"

namespace tess::server {

bool ConnectionRegistry::Add(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex_);
    if (stopped_ || open_.size() >= limit_) return false;
    open_.emplace(connection.get(), connection);
    return true;
}

void ConnectionRegistry::Remove(const Connection* connection) {
    std::lock_guard lock(mutex_);
    open_.erase(connection);
}

std::vector<std::shared_ptr<Connection>> ConnectionRegistry::Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    std::vector<std::shared_ptr<Connection>> open;
    open.reserve(open_.size());
    for (const auto& [key, weak] : open_) {
        // A connection whose last owner is gone is already closing: its destructor is on the way here.
        if (std::shared_ptr<Connection> connection = weak.lock()) open.push_back(std::move(connection));
    }
    return open;
}

size_t ConnectionRegistry::Size() const {
    std::lock_guard lock(mutex_);
    return open_.size();
}

}  // namespace tess::server
