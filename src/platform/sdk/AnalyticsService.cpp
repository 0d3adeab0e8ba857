/*
 * Keeps the analytics service in a slot of the current ServiceContext, filled with an in-memory
 * local one by default or when null is installed.
 */
#include "platform/sdk/AnalyticsService.h"

#include "platform/core/ServiceContext.h"
#include "platform/sdk/LocalAnalyticsService.h"

namespace tess {

namespace {
struct InstalledService {
    std::unique_ptr<AnalyticsService> service = std::make_unique<LocalAnalyticsService>(std::make_shared<EventLog>());
};
std::unique_ptr<AnalyticsService>& Installed() { return ServiceContext::Current().Get<InstalledService>().service; }
}  // namespace

AnalyticsService& AnalyticsService::Current() {
    return *Installed();
}

void AnalyticsService::Install(std::unique_ptr<AnalyticsService> service) {
    // The assignment destroys the previous service, so references obtained earlier from Current()
    // must not be used afterwards.
    Installed() =
        service ? std::move(service) : std::make_unique<LocalAnalyticsService>(std::make_shared<EventLog>());
}

}  // namespace tess
