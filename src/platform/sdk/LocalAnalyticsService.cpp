/*
 * Forwards custom events to a shared event log; given null, the constructor makes a memory-only
 * one, so log_ always points somewhere.
 */
#include "platform/sdk/LocalAnalyticsService.h"

namespace tess {

LocalAnalyticsService::LocalAnalyticsService(std::shared_ptr<EventLog> log)
    : log_(log ? std::move(log) : std::make_shared<EventLog>()) {}

void LocalAnalyticsService::AnalyticsCustomEvent(std::string_view name, const EventParams& params) {
    log_->Append("analytics", name, std::nullopt, params);
}

}  // namespace tess
