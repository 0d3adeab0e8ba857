#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/sdk/EventParams.h"

namespace tess {

// The social SDK the game reports app events to.
class SocialSdk {
public:
    virtual ~SocialSdk() = default;

    // Begins initialisation; `onInitialised` is called once when it has ended, whether or not it
    // succeeded (read IsReady to tell).
    virtual void StartSdk(std::function<void()> onInitialised) = 0;
    virtual bool IsReady() const = 0;
    virtual void RecordActivation() = 0;
    virtual void RecordAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt,
                                const EventParams& params = {}) = 0;
    // Later events are attributed to this user.
    virtual void AttributeToUser(std::string_view userId) = 0;

    // The SDK the game talks to; until one is installed, a local SDK that keeps its log in memory.
    static SocialSdk& Current();
    // nullptr installs a fresh in-memory local SDK.
    static void Install(std::unique_ptr<SocialSdk> sdk);
};

}  // namespace tess
