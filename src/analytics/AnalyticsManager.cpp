/*
 * Turns launches, button clicks and match starts into named events for the social SDK. A coroutine
 * begun at start-up waits for that SDK, ties it to the device's identifier and then counts the
 * launch, keeping the last counted day and the number of days in the preferences store. The other
 * handlers send their events at once, without waiting for the SDK to be ready. Match details are
 * built into the event names, and a failure there is logged and reported to the separate analytics
 * service.
 */
#include "analytics/AnalyticsManager.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/Clock.h"
#include "platform/sdk/DeviceInfo.h"
#include "platform/sdk/SocialSdk.h"

namespace tess {

namespace {

// The capitalised words become part of event names, as in "OnSoundClick_True", so changing them
// renames those events.
const char* BoolText(bool value) {
    return value ? "True" : "False";
}

// The day a launch belongs to, as the short date "d" of the invariant culture: MM/dd/yyyy, in UTC.
std::string ShortDate(Clock::TimePoint time) {
    using namespace std::chrono;
    // Flooring to whole days drops the time, so two launches on the same UTC day give the same
    // text.
    const year_month_day date(floor<days>(time));
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
    return text;
}

// The tests run from the highest threshold down, since a large count passes the lower ones too.
// Counts 1 and 2 keep their exact number, while 3 gives "uniq_day_launches_at_3+".
std::string ThresholdEvent(int count) {
    if (count >= 10) return "uniq_day_launches_at_10+";
    if (count >= 6) return "uniq_day_launches_at_5+";
    if (count >= 3) return "uniq_day_launches_at_3+";
    return "uniq_day_launches_at_" + std::to_string(count);
}

// "{0}" of a float: general form with at most 7 significant digits, no decimal point for whole values,
// '.' as the separator.
std::string GeneralNumber(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char text[32];
    // %G drops trailing zeros, so 2.50 gives "2.5" and 5 gives "5"; ten million switches to an
    // exponent, "1E+07".
    std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
    return text;
}

}  // namespace

void AnalyticsManager::Start() {
    StartCoroutine(CountLaunch(), "CountLaunch");
}

Routine AnalyticsManager::CountLaunch() {
    WaitUntil ready([] { return SocialSdk::Current().IsReady(); });
    co_await ready;
    // The user is set before the first event of this coroutine is recorded.
    UpdateUserId();
    co_await WaitForSeconds(1);

    SocialSdk& sdk = SocialSdk::Current();
    PreferencesStore& preferences = PreferencesStore::Current();
    const std::string today = ShortDate(Clock::Now());
    // Any other date counts as a new day, also one before the stored one (a clock set back).
    if (preferences.GetString(dateKey, "") != today) {
        preferences.SetString(dateKey, today);
        // With nothing stored the count is 0, so the first launch records day 1. A second launch
        // that day skips this block and sends only "all_launches".
        const int count = GetPlayedDays() + 1;
        preferences.SetInt(dateCountKey, count);
        sdk.RecordAppEvent("uniq_day_launches", 1.0f);
        sdk.RecordAppEvent(ThresholdEvent(count), 1.0f);
    }
    sdk.RecordAppEvent("all_launches", 1.0f);
}

void AnalyticsManager::OnRateUs() {
    SocialSdk::Current().RecordAppEvent("fb_mobile_rate");
}

void AnalyticsManager::OnTryTessarooClick() {
    SocialSdk::Current().RecordAppEvent("OnTryTessarooClick", 1.0f);
}

void AnalyticsManager::OnPlayClick() {
    SocialSdk::Current().RecordAppEvent("OnPlayClick", 1.0f);
}

void AnalyticsManager::OnMatchBegin(const MatchInfo* matchInfo) {
    try {
        if (!matchInfo) throw std::invalid_argument("OnMatchBegin: no match description");
        SocialSdk& sdk = SocialSdk::Current();
        sdk.RecordAppEvent("match_" + matchInfo->name, 1.0f);
        if (matchInfo->isCash.value_or(false)) {
            sdk.RecordAppEvent("fb_mobile_spent_credits", matchInfo->entryCash);
            sdk.RecordAppEvent("fb_mobile_purchase", matchInfo->entryCash);
        }
        // An unset flag passes the check above as not cash, so it is caught here, after the event
        // with the match's name has already gone out.
        if (!matchInfo->isCash)
            throw std::runtime_error("OnMatchBegin: match '" + matchInfo->name +
                                     "' does not say whether it is a cash match");
        const bool isCash = *matchInfo->isCash;
        sdk.RecordAppEvent(std::string("match_") + (isCash ? "Cash" : "NoCash"), 1.0f);

        std::optional<float> amount;
        if (isCash)
            amount = matchInfo->entryCash;
        else if (matchInfo->entryPoints)
            amount = static_cast<float>(*matchInfo->entryPoints);
        // A cash entry of 0.6 gives "match_True_0.6" and a 5 point entry "match_False_5"; without
        // points the name ends at the underscore.
        std::string name = std::string("match_") + BoolText(isCash) + "_";
        if (amount) name += GeneralNumber(*amount);
        sdk.RecordAppEvent(name, 1.0f);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        AnalyticsService::Current().AnalyticsCustomEvent("Exception");
    } catch (...) {
        Log::Error("OnMatchBegin: unknown failure");
        AnalyticsService::Current().AnalyticsCustomEvent("Exception");
    }
}

void AnalyticsManager::OnSoundClick(bool state) {
    SocialSdk::Current().RecordAppEvent(std::string("OnSoundClick_") + BoolText(state), 1.0f);
}

int AnalyticsManager::GetPlayedDays() {
    return PreferencesStore::Current().GetInt(dateCountKey, 0);
}

void AnalyticsManager::UpdateUserId() {
    SocialSdk::Current().AttributeToUser(DeviceInfo::Current().DeviceUniqueIdentifier());
}

}  // namespace tess
