/*
 * Lends database connections from a pool that fills on demand. Acquire takes an idle one or opens
 * a new one, and the lease's destructor hands it back through GiveBack. The mutex guards idle_ and
 * out_, which together do not exceed size_.
 */
#include "server/store/Database.h"

namespace tess::server {

Database::Database(std::string url, size_t size) : url_(std::move(url)), size_(size ? size : 1) {}

Database::~Database() = default;

Database::Lease::~Lease() {
    if (db_) db_->GiveBack(std::move(c_));
}

std::unique_ptr<pqxx::connection> Database::Connect() const {
    try {
        return std::make_unique<pqxx::connection>(url_);
    } catch (const pqxx::broken_connection& e) {
        throw DatabaseUnavailable(std::string("cannot connect to the database: ") + e.what());
    }
}

Database::Lease Database::Acquire(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, wait, [&] { return !idle_.empty() || out_ < size_; }))
        throw DatabaseUnavailable("no database connection is free");
    if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        ++out_;
        return Lease(*this, std::move(c));
    }
    // The slot is counted before unlocking, so other threads cannot overfill the pool during the
    // slow connect; a failure returns it and wakes a waiter.
    ++out_;
    lock.unlock();
    try {
        return Lease(*this, Connect());
    } catch (...) {
        std::lock_guard again(mutex_);
        --out_;
        freed_.notify_one();
        throw;
    }
}

void Database::DropIdle() {
    std::vector<std::unique_ptr<pqxx::connection>> stale;
    {
        std::lock_guard lock(mutex_);
        stale.swap(idle_);
    }
}

void Database::GiveBack(std::unique_ptr<pqxx::connection> c) {
    std::lock_guard lock(mutex_);
    // Counted down even for a discarded, null connection, or its slot would be lost.
    --out_;
    if (c && c->is_open()) idle_.push_back(std::move(c));
    freed_.notify_one();
}

}  // namespace tess::server
