#include "platform/sdk/LocalSocialSdk.h"

#include "platform/core/Engine.h"

namespace tess {

namespace {
constexpr const char* Source = "social";
}

LocalSocialSdk::LocalSocialSdk(std::shared_ptr<EventLog> log)
    : log_(log ? std::move(log) : std::make_shared<EventLog>()) {}

LocalSocialSdk::~LocalSocialSdk() {
    // Only unhook from an engine that is still the running one; a finished test's engine is gone already.
    if (stageEngine_ && Engine::CurrentOrNull() == stageEngine_) stageEngine_->RemoveStage(&stage_);
}

void LocalSocialSdk::StartSdk(std::function<void()> onInitialised) {
    if (onInitialised) waiting_.push_back(std::move(onInitialised));
    if (stageEngine_) return;  // already on its way
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) {
        FinishStart(nullptr);
        return;
    }
    stageEngine_ = engine;
    engine->AddStage(&stage_);
}

void LocalSocialSdk::FinishStart(Engine* engine) {
    if (engine) engine->RemoveStage(&stage_);
    stageEngine_ = nullptr;
    if (!ready_) log_->Append(Source, "sdk_initialized", std::nullopt, {}, userId_);
    ready_ = true;
    // A callback may start the SDK again; it then waits for the next round.
    auto callbacks = std::move(waiting_);
    waiting_.clear();
    for (auto& callback : callbacks) callback();
}

void LocalSocialSdk::RecordActivation() {
    log_->Append(Source, "activate_app", std::nullopt, {}, userId_);
}

void LocalSocialSdk::RecordAppEvent(std::string_view name, std::optional<float> valueToSum,
                                    const EventParams& params) {
    log_->Append(Source, name, valueToSum, params, userId_);
}

void LocalSocialSdk::AttributeToUser(std::string_view userId) {
    userId_ = std::string(userId);
    log_->Append(Source, "attribute_user", std::nullopt, {}, userId_);
}

}  // namespace tess
