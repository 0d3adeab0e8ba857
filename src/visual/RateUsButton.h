#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"

namespace tess {

// The rate button. No platform lets the game rate itself yet, so a click opens nothing: it logs that
// rating is not supported, reports the click to analytics and shows a short note (that rating is done
// in the app stores), so the tap is seen to be heard. Hidden on Android, where the store's own rating
// prompt is used.
class RateUsButton : public Behaviour {
public:
    static constexpr const char* CountOfRateUsClicksKey = "CountOfRateUsClicks";
    static constexpr const char* NoteText = "Rating opens in the app stores";
    static constexpr float NoteSeconds = 2.5f;

    Handle<GameObject> note;  // shown for NoteSeconds after each click; optional

    // Clicks on the button, kept in the preferences (not counted by the button itself yet).
    static int CountOfRateUsClicks();
    static void SetCountOfRateUsClicks(int count);

    void Awake() override;
    void OnRateUsClick();

private:
    Routine HideNote();
    bool told_ = false;  // the player has read that it does nothing here; said once per button
};

}  // namespace tess
