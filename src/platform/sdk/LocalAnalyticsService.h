#pragma once

#include <memory>

#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/EventLog.h"

namespace tess {

// Custom events go to the local event log with source "analytics".
class LocalAnalyticsService final : public AnalyticsService {
public:
    explicit LocalAnalyticsService(std::shared_ptr<EventLog> log);

    void AnalyticsCustomEvent(std::string_view name, const EventParams& params = {}) override;

    EventLog& Events() { return *log_; }

private:
    std::shared_ptr<EventLog> log_;
};

}  // namespace tess
