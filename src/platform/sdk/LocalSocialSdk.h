#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/EngineStage.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/SocialSdk.h"

namespace tess {

class Engine;

// A social SDK that writes its events (source "social") to the local event log.
//
// Initialisation ends one frame later, like a real SDK's network handshake: StartSdk hooks a stage into
// the current engine, and at the start of the next Engine::Step (the input stage, before any behaviour or
// routine runs) the SDK becomes ready and every waiting callback is called. With no engine running it
// ends at once. Events recorded before that are written all the same.
class LocalSocialSdk final : public SocialSdk {
public:
    explicit LocalSocialSdk(std::shared_ptr<EventLog> log);
    ~LocalSocialSdk() override;
    LocalSocialSdk(const LocalSocialSdk&) = delete;
    LocalSocialSdk& operator=(const LocalSocialSdk&) = delete;

    void StartSdk(std::function<void()> onInitialised) override;
    bool IsReady() const override { return ready_; }
    void RecordActivation() override;
    void RecordAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt,
                        const EventParams& params = {}) override;
    void AttributeToUser(std::string_view userId) override;

    EventLog& Events() { return *log_; }
    const std::optional<std::string>& UserId() const { return userId_; }

private:
    class StartStage final : public EngineStage {
    public:
        explicit StartStage(LocalSocialSdk& sdk) : sdk_(sdk) {}
        void Input(Engine& engine) override { sdk_.FinishStart(&engine); }

    private:
        LocalSocialSdk& sdk_;
    };

    void FinishStart(Engine* engine);

    std::shared_ptr<EventLog> log_;
    StartStage stage_{*this};
    Engine* stageEngine_ = nullptr;  // the engine the start stage is hooked into, while pending
    std::vector<std::function<void()>> waiting_;
    std::optional<std::string> userId_;
    bool ready_ = false;
};

}  // namespace tess
