/*
 * Checks which events the analytics code sends at launch, at the start of a match and on button
 * clicks, in what order and with which values. Social events are read back from a recording SDK;
 * caught failures show up in a separate analytics service as events named Exception. The launch
 * count lives in the preferences as a day counter and a last launch date, so a test can launch
 * repeatedly against the same store while it moves a fake clock. Time passes through Step, and the
 * launch routine sends nothing until the SDK is ready.
 */
#include "analytics/AnalyticsManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analytics/InitializeFacebook.h"
#include "platform/core/Log.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/Clock.h"
#include "platform/sdk/DeviceInfo.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/LocalAnalyticsService.h"
#include "platform/sdk/LocalSocialSdk.h"
#include "platform/sdk/RecordingSocialSdk.h"
#include "support/EngineFixture.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

using Names = std::vector<std::string>;

class AnalyticsTest : public EngineFixture {
protected:
    // Neither pointer owns its object: the installed service does, so a pointer dangles once
    // another service is installed in its place.
    RecordingSocialSdk* sdk = nullptr;
    LocalAnalyticsService* analytics = nullptr;

    void SetUp() override {
        PreferencesStore::Install(nullptr);
        auto recording = std::make_unique<RecordingSocialSdk>();
        // The raw pointer has to be taken before the move hands ownership to SocialSdk.
        sdk = recording.get();
        SocialSdk::Install(std::move(recording));
        auto service = std::make_unique<LocalAnalyticsService>(std::make_shared<EventLog>());
        analytics = service.get();
        AnalyticsService::Install(std::move(service));
        // The first launch test expects this same id as the attributed user.
        DeviceInfo::Install(std::make_unique<DeviceInfo>("3f2b8c1e-9d4a-4e6f-8a1b-2c3d4e5f6a7b", "Linux"));
        // Half an hour before midnight UTC, so 29 minutes more stays on 1 May and a further hour
        // crosses into 2 May.
        Clock::SetNowForTests(Clock::FromUtc(2024, 5, 1, 23, 30));
    }
    void TearDown() override {
        Clock::ResetProcessState();
        DeviceInfo::Install(nullptr);
        AnalyticsService::Install(nullptr);
        SocialSdk::Install(nullptr);
        PreferencesStore::Install(nullptr);
    }

    PreferencesStore& Prefs() { return PreferencesStore::Current(); }

    // One launch: a fresh manager, the SDK ready, and the routine's one-second wait run out.
    void Launch() {
        // Clears the events alone, so after several launches sdk->events holds the last one's,
        // while userIds and the preferences carry over.
        sdk->events.clear();
        sdk->ready = true;
        GameObject* go = engine.CreateObject("analytics");
        go->AddComponent<AnalyticsManager>();
        // One step sees the SDK ready and 60 more run out the second, 61 in all; 62 leaves one to
        // spare.
        Step(62);
        // The object goes away after its launch, and the step lets the engine finish with it
        // before a test launches again.
        engine.Destroy(go);
        Step();
    }

    // Names of the events sent through the analytics service, which sdk->events doesn't contain;
    // here that is where Exception is found.
    Names CustomEvents() const {
        Names names;
        for (const auto& e : analytics->Events().Recent()) names.push_back(e.name);
        return names;
    }
};

// With no stored date the launch counts as a new day: the counter goes to 1 and today's date is
// stored as month/day/year.
TEST_F(AnalyticsTest, TheFirstLaunchEverCountsDayOne) {
    Launch();
    EXPECT_EQ(sdk->EventNames(), (Names{"uniq_day_launches", "uniq_day_launches_at_1", "all_launches"}));
    for (const auto& e : sdk->events) EXPECT_EQ(e.value, std::optional<float>(1.0f)) << e.name;
    // The fallback of -1 differs from any expected count, so a key that was never written fails
    // the check.
    EXPECT_EQ(Prefs().GetInt("days counts", -1), 1);
    EXPECT_EQ(Prefs().GetString("last date launch", ""), "05/01/2024");
    EXPECT_EQ(sdk->userIds, Names{"3f2b8c1e-9d4a-4e6f-8a1b-2c3d4e5f6a7b"});
}

TEST_F(AnalyticsTest, TheRoutineWaitsForTheSdkThenOneSecond) {
    GameObject* go = engine.CreateObject("analytics");
    go->AddComponent<AnalyticsManager>();
    // Two seconds without a ready SDK: the one-second wait must not start running before the SDK
    // is up.
    Step(120);
    EXPECT_TRUE(sdk->events.empty());
    EXPECT_TRUE(sdk->userIds.empty());

    sdk->ready = true;
    Step();
    EXPECT_EQ(sdk->userIds.size(), 1u) << "the user is attributed as soon as the SDK is ready";
    // Step 59 of the wait is still silent and step 60 sends, which pins the delay to one second
    // after readiness, not after creation.
    Step(59);
    EXPECT_TRUE(sdk->events.empty());
    Step();
    EXPECT_EQ(sdk->EventNames().back(), "all_launches");
    Step(120);
    EXPECT_EQ(sdk->events.size(), 3u) << "the routine runs once";
}

TEST_F(AnalyticsTest, ASecondLaunchOnTheSameUtcDaySendsOnlyAllLaunches) {
    Launch();
    Clock::AdvanceForTests(std::chrono::minutes(29));  // 23:59 UTC, still 1 May
    Launch();
    EXPECT_EQ(sdk->EventNames(), Names{"all_launches"});
    EXPECT_EQ(Prefs().GetInt("days counts", -1), 1);
}

// The counter is stored as one less than the wanted count, and the launch itself adds the last
// day. The bounds are uneven: 3 already gives 3+ and 10 gives 10+, but 5 still gives 3+ and 6 is
// the first to give 5+.
TEST_F(AnalyticsTest, TheThresholdEventFollowsTheDayCount) {
    struct Case {
        int count;
        const char* event;
    };
    const Case cases[] = {
        {1, "uniq_day_launches_at_1"},     {2, "uniq_day_launches_at_2"},    {3, "uniq_day_launches_at_3+"},
        {4, "uniq_day_launches_at_3+"},    {5, "uniq_day_launches_at_3+"},   {6, "uniq_day_launches_at_5+"},
        {9, "uniq_day_launches_at_5+"},    {10, "uniq_day_launches_at_10+"}, {11, "uniq_day_launches_at_10+"},
        {250, "uniq_day_launches_at_10+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Prefs().SetInt("days counts", c.count - 1);
        // Each launch stores the current date, so without an old date put back here the next case
        // would count as the same day and send all_launches alone.
        Prefs().SetString("last date launch", "01/01/2000");
        Launch();
        EXPECT_EQ(sdk->EventNames(), (Names{"uniq_day_launches", c.event, "all_launches"}));
        EXPECT_EQ(Prefs().GetInt("days counts", -1), c.count);
    }
}

// A day is new when its date differs from the stored one, not when it is later. Going from 2 May
// back to 20 April therefore raises the count from 2 to 3 and stores the earlier date.
TEST_F(AnalyticsTest, EveryNewDayCountsAlsoOneBeforeTheStoredOne) {
    Launch();
    Clock::AdvanceForTests(std::chrono::hours(1));  // 2 May
    Launch();
    EXPECT_EQ(sdk->EventNames(), (Names{"uniq_day_launches", "uniq_day_launches_at_2", "all_launches"}));
    Clock::SetNowForTests(Clock::FromUtc(2024, 4, 20, 8));  // the clock set back
    Launch();
    EXPECT_EQ(sdk->EventNames(), (Names{"uniq_day_launches", "uniq_day_launches_at_3+", "all_launches"}));
    EXPECT_EQ(Prefs().GetString("last date launch", ""), "04/20/2024");
    EXPECT_EQ(Prefs().GetInt("days counts", -1), 3);
}

// An event cut down to its name and value. The optional keeps an event sent without a value
// distinct from one sent with a number.
struct Sent {
    std::string name;
    std::optional<float> value;
    bool operator==(const Sent&) const = default;
};

// Lets a failed comparison print readable events, such as fb_mobile_purchase=1.500000 or
// fb_mobile_purchase=none.
std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << s.name << "=" << (s.value ? std::to_string(*s.value) : "none");
}

// isCash picks the branch and the amount: a cash match ignores its points (4 in the second case)
// and a practice match ignores its cash (9 in the third). A missing amount leaves the suffix
// empty, as in match_True_, and the two purchase events still go out, without a value.
TEST_F(AnalyticsTest, TheMatchReportNamesTheMatchAndItsEntry) {
    struct Case {
        const char* name;
        MatchInfo info;
        std::vector<Sent> expected;
    };
    auto match = [](std::optional<bool> isCash, std::optional<float> cash, std::optional<int> points) {
        MatchInfo info;
        info.name = "Weekly";
        info.isCash = isCash;
        info.entryCash = cash;
        info.entryPoints = points;
        return info;
    };
    const Case cases[] = {
        {"cash match with entry 1.5",
         match(true, 1.5f, std::nullopt),
         {{"match_Weekly", 1.0f},
          {"fb_mobile_spent_credits", 1.5f},
          {"fb_mobile_purchase", 1.5f},
          {"match_Cash", 1.0f},
          {"match_True_1.5", 1.0f}}},
        {"cash match without entry",
         match(true, std::nullopt, 4),
         {{"match_Weekly", 1.0f},
          {"fb_mobile_spent_credits", std::nullopt},
          {"fb_mobile_purchase", std::nullopt},
          {"match_Cash", 1.0f},
          {"match_True_", 1.0f}}},
        {"practice match with 2 points",
         match(false, 9.0f, 2),
         {{"match_Weekly", 1.0f}, {"match_NoCash", 1.0f}, {"match_False_2", 1.0f}}},
        {"practice match without points",
         match(false, std::nullopt, std::nullopt),
         {{"match_Weekly", 1.0f}, {"match_NoCash", 1.0f}, {"match_False_", 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdk->events.clear();
        AnalyticsManager::OnMatchBegin(c.info);
        std::vector<Sent> sent;
        for (const auto& e : sdk->events) sent.push_back({e.name, e.value});
        EXPECT_EQ(sent, c.expected);
    }
    // An Exception here would mean that a missing amount was handled as a failure.
    EXPECT_TRUE(CustomEvents().empty());
}

// Amounts keep at most seven significant digits and drop trailing zeros. 1234567 fits and prints
// whole, 12345678 needs eight digits and becomes 1.234568E+07, and 0.00001 becomes 1E-05.
TEST_F(AnalyticsTest, EntryAmountsUseTheGeneralNumberForm) {
    struct Case {
        std::optional<bool> isCash;
        float cash;
        int points;
        const char* event;
    };
    const Case cases[] = {
        {true, 2.0f, 0, "match_True_2"},
        {true, 0.1f, 0, "match_True_0.1"},
        {true, 0.25f, 0, "match_True_0.25"},
        {true, 1234567.0f, 0, "match_True_1234567"},
        {true, 12345678.0f, 0, "match_True_1.234568E+07"},
        {true, 0.00001f, 0, "match_True_1E-05"},
        {true, 1.23456789f, 0, "match_True_1.234568"},
        {false, 0, 0, "match_False_0"},
        {false, 0, 1500, "match_False_1500"},
        {false, 0, -3, "match_False_-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        sdk->events.clear();
        // Both amounts are set in each case, so a zero counts as present: 0 points give
        // match_False_0, not match_False_.
        MatchInfo info{"M", c.isCash, c.cash, c.points};
        AnalyticsManager::OnMatchBegin(info);
        ASSERT_FALSE(sdk->events.empty());
        EXPECT_EQ(sdk->events.back().name, c.event);
    }
}

// The name event goes out before isCash is needed, so it stays sent when the report then fails.
// The error is logged with the match's name and recorded as Exception.
TEST_F(AnalyticsTest, AMatchWithoutIsCashSendsItsNameThenRecordsException) {
    LogCapture capture;
    AnalyticsManager::OnMatchBegin(MatchInfo{"Weekly", std::nullopt, 1.5f, 2});
    EXPECT_EQ(sdk->EventNames(), Names{"match_Weekly"});
    EXPECT_EQ(CustomEvents(), Names{"Exception"});
    EXPECT_TRUE(capture.ContainsError("Weekly"));
}

TEST_F(AnalyticsTest, EveryOtherReportFailureIsCaughtTheSameWay) {
    {
        LogCapture capture;
        AnalyticsManager::OnMatchBegin(nullptr);
        EXPECT_TRUE(sdk->events.empty());
        EXPECT_EQ(capture.Lines().size(), 1u);
    }
    // Makes the SDK fail at the fourth event of a cash report. The three before it stay recorded,
    // and match_True_1 is never reached.
    sdk->failOn = "match_Cash";
    AnalyticsManager::OnMatchBegin(MatchInfo{"Weekly", true, 1.0f, std::nullopt});
    EXPECT_EQ(sdk->EventNames(), (Names{"match_Weekly", "fb_mobile_spent_credits", "fb_mobile_purchase"}));
    // Two entries because the service's log still holds the one from the null match above.
    EXPECT_EQ(CustomEvents(), (Names{"Exception", "Exception"}));
}

// The flag of OnSoundClick becomes part of the event name, and the rating event is the one here
// that carries no value.
TEST_F(AnalyticsTest, ButtonReportsSendTheirNamedEvents) {
    AnalyticsManager::OnPlayClick();
    AnalyticsManager::OnTryTessarooClick();
    AnalyticsManager::OnRateUs();
    AnalyticsManager::OnSoundClick(true);
    AnalyticsManager::OnSoundClick(false);
    std::vector<Sent> sent;
    for (const auto& e : sdk->events) sent.push_back({e.name, e.value});
    EXPECT_EQ(sent, (std::vector<Sent>{{"OnPlayClick", 1.0f},
                                       {"OnTryTessarooClick", 1.0f},
                                       {"fb_mobile_rate", std::nullopt},
                                       {"OnSoundClick_True", 1.0f},
                                       {"OnSoundClick_False", 1.0f}}));
    for (const auto& e : sdk->events) EXPECT_TRUE(e.params.empty());
}

// Adding the component starts the SDK at once, with no step needed, but the activation waits for
// the start to succeed.
TEST_F(AnalyticsTest, InitializeFacebookStartsTheSdkAndRecordsTheActivation) {
    engine.CreateObject("init")->AddComponent<InitializeFacebook>();
    EXPECT_EQ(sdk->startCalls, 1);
    EXPECT_EQ(sdk->activations, 0);
    sdk->FinishStart(true);
    EXPECT_EQ(sdk->activations, 1);

    // Already up (a later scene): straight to the activation.
    engine.CreateObject("again")->AddComponent<InitializeFacebook>();
    EXPECT_EQ(sdk->startCalls, 1);
    EXPECT_EQ(sdk->activations, 2);
}

TEST_F(AnalyticsTest, AFailedSdkStartIsLoggedAndTheLaunchIsNeverCounted) {
    GameObject* init = engine.CreateObject("init");
    init->AddComponent<InitializeFacebook>();
    engine.CreateObject("analytics")->AddComponent<AnalyticsManager>();
    // The reply must not depend on the component that asked for it, since that object is destroyed
    // before FinishStart is called.
    engine.Destroy(init);  // the answer may come after the object is gone
    Step();
    LogCapture capture;
    sdk->FinishStart(false);
    EXPECT_TRUE(capture.ContainsError("Failed to Initialize the Facebook SDK"));
    EXPECT_EQ(sdk->activations, 0);
    // Five seconds, well past the one-second wait, so silence means the routine is still held by
    // the SDK that never became ready.
    Step(300);
    EXPECT_TRUE(sdk->events.empty()) << "the launch routine keeps waiting";
    EXPECT_EQ(sdk->startCalls, 1) << "no retry";
}

// With the real local SDK: the activation and launch events end up in the event log file.
TEST_F(AnalyticsTest, TheLocalSdkWritesTheLaunchToTheEventLog) {
    TempFolder folder;
    const auto file = folder / EventLog::FileName;
    SocialSdk::Install(std::make_unique<LocalSocialSdk>(std::make_shared<EventLog>(file)));
    // Installing the local SDK replaced the recording one this pointer referred to. Launch uses
    // the pointer, so this test steps the engine itself.
    sdk = nullptr;

    GameObject* go = engine.CreateObject("analytics");
    go->AddComponent<InitializeFacebook>();
    go->AddComponent<AnalyticsManager>();
    Step(65);

    std::vector<std::string> names;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // The log holds one JSON object per line, and a line that doesn't parse throws and fails
        // the test.
        const auto json = nlohmann::json::parse(line);
        EXPECT_EQ(json.at("source"), "social");
        names.push_back(json.at("name"));
    }
    EXPECT_EQ(names, (Names{"sdk_initialized", "activate_app", "attribute_user", "uniq_day_launches",
                            "uniq_day_launches_at_1", "all_launches"}));
}

}  // namespace
}  // namespace tess::test
