#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/SocialSdk.h"

namespace tess {

// A social SDK for tests: records every call, becomes ready only when the test says so, and can be made
// to fail on a named event the way a real SDK might throw.
class RecordingSocialSdk final : public SocialSdk {
public:
    struct AppEvent {
        std::string name;
        std::optional<float> value;
        EventParams params;
    };

    void StartSdk(std::function<void()> onInitialised) override;
    bool IsReady() const override { return ready; }
    void RecordActivation() override { ++activations; }
    void RecordAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt,
                        const EventParams& params = {}) override;
    void AttributeToUser(std::string_view userId) override { userIds.emplace_back(userId); }

    // Ends the pending initialisation: sets ready to `succeeded` and calls every waiting callback.
    void FinishStart(bool succeeded);
    std::vector<std::string> EventNames() const;

    bool ready = false;
    int startCalls = 0;
    int activations = 0;
    std::vector<std::function<void()>> waiting;
    std::vector<AppEvent> events;
    std::vector<std::string> userIds;
    // RecordAppEvent throws std::runtime_error for this name (after nothing is recorded).
    std::optional<std::string> failOn;
};

}  // namespace tess
