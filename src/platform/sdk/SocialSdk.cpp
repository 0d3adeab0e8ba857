#include "platform/sdk/SocialSdk.h"

#include "platform/sdk/LocalSocialSdk.h"

namespace tess {

namespace {
std::unique_ptr<SocialSdk>& Installed() {
    static std::unique_ptr<SocialSdk> sdk = std::make_unique<LocalSocialSdk>(std::make_shared<EventLog>());
    return sdk;
}
}  // namespace

SocialSdk& SocialSdk::Current() {
    return *Installed();
}

void SocialSdk::Install(std::unique_ptr<SocialSdk> sdk) {
    Installed() = sdk ? std::move(sdk) : std::make_unique<LocalSocialSdk>(std::make_shared<EventLog>());
}

}  // namespace tess
