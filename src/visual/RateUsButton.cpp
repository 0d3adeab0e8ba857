/*
 * Awake either hides the object on Android or subscribes OnRateUsClick to the button on the same
 * object. A click reports to analytics and, when a note is set, shows it and starts HideNote to
 * take it down later. The stored click count is separate: the click path neither reads nor writes
 * it.
 */
#include "visual/RateUsButton.h"

#include "analytics/AnalyticsManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/DeviceInfo.h"
#include "platform/ui/Button.h"

namespace tess {

int RateUsButton::CountOfRateUsClicks() {
    return PreferencesStore::Current().GetInt(CountOfRateUsClicksKey, 0);
}

void RateUsButton::SetCountOfRateUsClicks(int count) {
    PreferencesStore::Current().SetInt(CountOfRateUsClicksKey, count);
}

void RateUsButton::Awake() {
    if (DeviceInfo::Current().Platform() == "Android") {
        gameObject().SetActive(false);
        return;
    }
    if (Button* button = gameObject().GetComponent<Button>())
        button->onClick.Subscribe(this, &RateUsButton::OnRateUsClick);
    else
        Log::Warning("RateUsButton " + gameObject().name + ": no button to listen to");
}

void RateUsButton::OnRateUsClick() {
    // told_ limits the log to the first click; analytics still hears of each one.
    if (!told_) Log::Error("Rate Us isn't supported on this platform.");
    told_ = true;
    AnalyticsManager::OnRateUs();
    if (note) {
        note->SetActive(true);
        StopCoroutine("HideNote");  // a second tap keeps it up for the full time again
        StartCoroutine(HideNote(), "HideNote");
    }
}

Routine RateUsButton::HideNote() {
    co_await WaitForSeconds(NoteSeconds);
    // note is public and may have been cleared during the wait, so it is tested again.
    if (note) note->SetActive(false);
}

}  // namespace tess
