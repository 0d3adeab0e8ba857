#pragma once

#include <memory>
#include <string_view>

#include "platform/sdk/EventParams.h"

namespace tess {

// The engine-side analytics service: named custom events.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    virtual void AnalyticsCustomEvent(std::string_view name, const EventParams& params = {}) = 0;

    // Until one is installed, a local service that keeps its log in memory.
    static AnalyticsService& Current();
    // nullptr installs a fresh in-memory local service.
    static void Install(std::unique_ptr<AnalyticsService> service);
};

}  // namespace tess
