/*
 * Keeps the installed SDK in a slot of the current ServiceContext, which Current and Install both
 * reach through Installed.
 */
#include "platform/sdk/SocialSdk.h"

#include "platform/core/ServiceContext.h"
#include "platform/sdk/LocalSocialSdk.h"

namespace tess {

namespace {
struct InstalledSdk {
    std::unique_ptr<SocialSdk> sdk = std::make_unique<LocalSocialSdk>(std::make_shared<EventLog>());
};
std::unique_ptr<SocialSdk>& Installed() { return ServiceContext::Current().Get<InstalledSdk>().sdk; }
}  // namespace

SocialSdk& SocialSdk::Current() {
    return *Installed();
}

void SocialSdk::Install(std::unique_ptr<SocialSdk> sdk) {
    // The previous SDK is destroyed here, so references from Current must not outlive an Install.
    Installed() = sdk ? std::move(sdk) : std::make_unique<LocalSocialSdk>(std::make_shared<EventLog>());
}

}  // namespace tess
