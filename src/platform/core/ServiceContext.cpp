#include "platform/core/ServiceContext.h"

#include <algorithm>

namespace tess {

namespace {
ServiceContext*& Top() {
    static ServiceContext* top = nullptr;
    return top;
}
std::vector<ServiceContext::ResetFunction>& Resets() {
    static std::vector<ServiceContext::ResetFunction> resets;
    return resets;
}
}  // namespace

ServiceContext::ServiceContext() : previous_(Top()), linked_(true) { Top() = this; }

ServiceContext::ServiceContext(ProcessDefault) {}

ServiceContext::~ServiceContext() {
    // Holders may reach one another while they go; whatever that makes goes in a later round.
    while (!order_.empty()) {
        std::vector<size_t> order;
        order.swap(order_);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            std::shared_ptr<void> holder = std::move(slots_[*it]);
            holder.reset();
        }
    }
    if (!linked_) return;
    if (Top() == this) {
        Top() = previous_;
        return;
    }
    // Not the innermost (an outer context ended first): unlink it from the chain.
    for (ServiceContext* c = Top(); c; c = c->previous_)
        if (c->previous_ == this) {
            c->previous_ = previous_;
            break;
        }
}

ServiceContext& ServiceContext::Current() {
    if (ServiceContext* top = Top()) return *top;
    static ServiceContext process{ProcessDefault{}};
    return process;
}

size_t ServiceContext::NextIndex() {
    static size_t next = 0;
    return next++;
}

bool ServiceContext::OnReset(ResetFunction reset) {
    auto& resets = Resets();
    if (std::find(resets.begin(), resets.end(), reset) == resets.end()) resets.push_back(reset);
    return true;
}

void ServiceContext::ResetStatics() {
    for (ResetFunction reset : Resets()) reset();
}

}  // namespace tess
