#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "platform/sdk/TournamentPlatform.h"

namespace tess {

// Counts the distinct days the game is launched on and reports the game's app events to the social SDK.
//
// As a behaviour it runs one routine from its first frame: wait for the SDK, attribute events to this
// device, wait a second, then count the launch ("uniq_day_launches" and a threshold event on a new
// day, "all_launches" on every launch). The reporting operations are static and send at once.
class AnalyticsManager : public Behaviour {
public:
    // Preference keys: the date text of the last counted launch, and the number of distinct days.
    static constexpr const char* dateKey = "last date launch";
    static constexpr const char* dateCountKey = "days counts";

    void Start() override;

    static void OnRateUs();
    static void OnTryTessarooClick();
    static void OnPlayClick();
    // The match report. Never throws: a failure (no description, no isCash, the SDK refusing an event)
    // is logged and recorded as the analytics event "Exception"; what was sent before it stays sent.
    static void OnMatchBegin(const MatchInfo* matchInfo);
    static void OnMatchBegin(const MatchInfo& matchInfo) { OnMatchBegin(&matchInfo); }
    // `state`: sound is now muted.
    static void OnSoundClick(bool state);

private:
    Routine CountLaunch();
    static int GetPlayedDays();
    static void UpdateUserId();
};

}  // namespace tess
