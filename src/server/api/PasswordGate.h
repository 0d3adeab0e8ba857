#pragma once

#include <atomic>
#include <cstddef>

namespace tess::server {

// Password hashing is slow on purpose (argon2id) and runs on the request threads: without a bound, a
// crowd signing in takes every thread and every other request waits behind it. At most `slots` hashes
// run at once; a request finding none free is answered at once (503, retry) and its thread moves on.
class PasswordGate {
public:
    explicit PasswordGate(size_t slots) : slots_(slots ? slots : 1) {}

    class Slot {
    public:
        explicit Slot(PasswordGate* gate) : gate_(gate) {}
        Slot(Slot&& o) noexcept : gate_(o.gate_) { o.gate_ = nullptr; }
        Slot& operator=(Slot&&) = delete;
        ~Slot() {
            if (gate_) --gate_->busy_;
        }
        explicit operator bool() const { return gate_ != nullptr; }

    private:
        PasswordGate* gate_;
    };

    // A slot, or an empty one when all are taken.
    Slot TryEnter();
    size_t Slots() const { return slots_; }

private:
    size_t slots_;
    std::atomic<size_t> busy_{0};
};

}  // namespace tess::server
