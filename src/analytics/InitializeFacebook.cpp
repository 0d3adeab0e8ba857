/*
 * Awake records the activation itself when the SDK is already up; otherwise InitCallback does it,
 * checking readiness again because the start may have failed.
 */
#include "analytics/InitializeFacebook.h"

#include "platform/core/Log.h"
#include "platform/sdk/SocialSdk.h"

namespace tess {

void InitializeFacebook::Awake() {
    SocialSdk& sdk = SocialSdk::Current();
    if (sdk.IsReady()) {
        sdk.RecordActivation();
        return;
    }
    sdk.StartSdk(&InitializeFacebook::InitCallback);
}

void InitializeFacebook::InitCallback() {
    SocialSdk& sdk = SocialSdk::Current();
    if (sdk.IsReady())
        sdk.RecordActivation();
    else
        Log::Error("Failed to Initialize the Facebook SDK");
}

}  // namespace tess
