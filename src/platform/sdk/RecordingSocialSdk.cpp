/*
 * Calls are kept in public counters and lists that a test reads back, and start callbacks wait in
 * a queue until the test ends the initialisation.
 */
#include "platform/sdk/RecordingSocialSdk.h"

#include <stdexcept>

namespace tess {

void RecordingSocialSdk::StartSdk(std::function<void()> onInitialised) {
    ++startCalls;
    if (onInitialised) waiting.push_back(std::move(onInitialised));
}

void RecordingSocialSdk::RecordAppEvent(std::string_view name, std::optional<float> valueToSum,
                                        const EventParams& params) {
    if (failOn && *failOn == name) throw std::runtime_error("social SDK refused event " + std::string(name));
    events.push_back({std::string(name), valueToSum, params});
}

void RecordingSocialSdk::FinishStart(bool succeeded) {
    ready = succeeded;
    // The queue is emptied before the calls, so a callback that calls StartSdk again waits for the
    // next FinishStart instead of growing the list being walked.
    auto callbacks = std::move(waiting);
    waiting.clear();
    for (auto& callback : callbacks) callback();
}

std::vector<std::string> RecordingSocialSdk::EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.name);
    return names;
}

}  // namespace tess
