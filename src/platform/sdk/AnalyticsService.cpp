#include "platform/sdk/AnalyticsService.h"

#include "platform/sdk/LocalAnalyticsService.h"

namespace tess {

namespace {
std::unique_ptr<AnalyticsService>& Installed() {
    static std::unique_ptr<AnalyticsService> service =
        std::make_unique<LocalAnalyticsService>(std::make_shared<EventLog>());
    return service;
}
}  // namespace

AnalyticsService& AnalyticsService::Current() {
    return *Installed();
}

void AnalyticsService::Install(std::unique_ptr<AnalyticsService> service) {
    Installed() =
        service ? std::move(service) : std::make_unique<LocalAnalyticsService>(std::make_shared<EventLog>());
}

}  // namespace tess
