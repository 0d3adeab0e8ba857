/*
 * Checks the event log together with the local social and analytics services that write to it.
 * Both services share one log through a shared_ptr, so their events land in one file in call
 * order, and the tests read that file back as JSON or look at the entries held in memory. Other
 * tests follow the start of the social SDK: with an engine its callbacks wait for the next Step,
 * without one they run at once. The fixture pins the process-wide clock so that time stamps can be
 * compared as exact strings, and resets it afterwards.
 */
#include "platform/sdk/EventLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "platform/core/Log.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/Clock.h"
#include "platform/sdk/LocalAnalyticsService.h"
#include "platform/sdk/LocalSocialSdk.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

// A line that is not complete JSON makes parse throw and so fails the calling test. A file that
// cannot be opened yields an empty vector, which the callers catch by checking the size first.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

class EventLogTest : public EngineFixture {
protected:
    TempFolder folder;
    void SetUp() override { Clock::SetNowForTests(Clock::FromUtc(2024, 5, 1, 12, 0, 0)); }
    void TearDown() override { Clock::ResetProcessState(); }
};

TEST_F(EventLogTest, EveryEventIsOneJsonLine) {
    auto log = std::make_shared<EventLog>(folder / EventLog::FileName);
    LocalSocialSdk sdk(log);
    LocalAnalyticsService analytics(log);

    sdk.RecordAppEvent("OnPlayClick", 1.0f);
    Clock::AdvanceForTests(std::chrono::milliseconds(1500));
    // Attribution writes a line of its own, which is why three events give four lines, and it puts
    // the user on the social events that follow.
    sdk.AttributeToUser("device-1");
    sdk.RecordAppEvent("fb_mobile_rate", std::nullopt, {{"stars", "5"}});
    analytics.AnalyticsCustomEvent("Exception");

    const auto lines = ReadLines(folder / "events.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"time":"2024-05-01T12:00:00.000Z","source":"social",
        "name":"OnPlayClick","value":1.0,"params":{}})"));
    EXPECT_EQ(lines[1].at("name"), "attribute_user");
    // The 1500 ms advance shows as 12:00:01.500. With no value given the key is left out
    // altogether, not written as null.
    EXPECT_EQ(lines[2], nlohmann::json::parse(R"({"time":"2024-05-01T12:00:01.500Z","source":"social",
        "name":"fb_mobile_rate","params":{"stars":"5"},"user":"device-1"})"));
    EXPECT_EQ(lines[3].at("source"), "analytics");
    EXPECT_EQ(lines[3].at("name"), "Exception");
    EXPECT_FALSE(lines[3].contains("value"));

    // Reopening appends rather than truncates.
    EventLog again(folder / EventLog::FileName);
    again.Append("social", "all_launches", 1.0f);
    EXPECT_EQ(ReadLines(folder / "events.jsonl").size(), 5u);
}

TEST_F(EventLogTest, OddNamesStillMakeValidLines) {
    EventLog log(folder / EventLog::FileName);
    // The raw newline has to be escaped, or ReadLines would see two broken lines. The byte 0xff
    // cannot occur in UTF-8, so the log must replace or drop it to write valid JSON.
    log.Append("social", "quote \" newline \n and bad utf8 \xff", 2.5f);
    const auto lines = ReadLines(folder / "events.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("value"), 2.5);
}

TEST_F(EventLogTest, KeepsOnlyTheLatestEntriesInMemory) {
    EventLog log;
    // Three more than the limit are appended, so e0, e1 and e2 fall out and e3 becomes the oldest.
    // The last index is KeptInMemory + 2.
    for (size_t i = 0; i < EventLog::KeptInMemory + 3; ++i) log.Append("social", "e" + std::to_string(i));
    ASSERT_EQ(log.Recent().size(), EventLog::KeptInMemory);
    EXPECT_EQ(log.Recent().front().name, "e3");
    EXPECT_EQ(log.Recent().back().name, "e" + std::to_string(EventLog::KeptInMemory + 2));
}

TEST_F(EventLogTest, AnUnwritableFileLeavesTheLogInMemory) {
    // A regular file stands where the log's folder would have to be, so the log file cannot be
    // created.
    folder.Write("file", "x");
    LogCapture capture;
    EventLog log(folder / "file" / "events.jsonl");
    log.Append("social", "OnPlayClick", 1.0f);
    EXPECT_TRUE(capture.ContainsError("event log"));
    ASSERT_EQ(log.Recent().size(), 1u);
}

TEST_F(EventLogTest, TheSdkIsReadyAfterTheNextStep) {
    LocalSocialSdk sdk(std::make_shared<EventLog>());
    int called = 0;
    bool readyInCallback = false;
    sdk.StartSdk([&] {
        ++called;
        readyInCallback = sdk.IsReady();
    });
    // A second start before the first is answered adds its callback to the waiting ones, so one
    // Step answers both.
    sdk.StartSdk([&] { ++called; });
    EXPECT_FALSE(sdk.IsReady());
    EXPECT_EQ(called, 0);

    Step();
    EXPECT_TRUE(sdk.IsReady());
    EXPECT_TRUE(readyInCallback);
    EXPECT_EQ(called, 2);
    Step(3);
    EXPECT_EQ(called, 2) << "each callback once";

    // Started again once ready: the answer still comes a frame later.
    sdk.StartSdk([&] { ++called; });
    EXPECT_EQ(called, 2);
    Step();
    EXPECT_EQ(called, 3);
}

TEST_F(EventLogTest, ASdkDestroyedBeforeItsFrameLeavesTheEngineClean) {
    {
        LocalSocialSdk gone(std::make_shared<EventLog>());
        // The callback is still waiting when the SDK goes out of scope. The Step below would run
        // it if destruction did not withdraw it from the engine.
        gone.StartSdk([] { ADD_FAILURE() << "a destroyed SDK answered"; });
    }
    LocalSocialSdk sdk(std::make_shared<EventLog>());
    int called = 0;
    sdk.StartSdk([&] { ++called; });
    Step();
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(sdk.IsReady());
}

TEST(LocalSocialSdkTest, WithoutAnEngineItIsReadyAtOnce) {
    // These tests use plain TEST without the engine fixture. An engine left over from elsewhere
    // would delay the callback and make the test meaningless, hence the precondition.
    ASSERT_EQ(Engine::CurrentOrNull(), nullptr);
    LocalSocialSdk sdk(std::make_shared<EventLog>());
    int called = 0;
    sdk.StartSdk([&] { ++called; });
    EXPECT_TRUE(sdk.IsReady());
    EXPECT_EQ(called, 1);
}

TEST(ServiceAccessTest, InstallingNothingGivesAFreshLocalService) {
    // Clearing both services first drops whatever an earlier test installed, so the counts below
    // start from an empty log.
    SocialSdk::Install(nullptr);
    AnalyticsService::Install(nullptr);
    auto* sdk = dynamic_cast<LocalSocialSdk*>(&SocialSdk::Current());
    auto* analytics = dynamic_cast<LocalAnalyticsService*>(&AnalyticsService::Current());
    ASSERT_NE(sdk, nullptr);
    ASSERT_NE(analytics, nullptr);
    sdk->RecordAppEvent("OnPlayClick", 1.0f);
    analytics->AnalyticsCustomEvent("Exception");
    EXPECT_EQ(sdk->Events().Recent().size(), 1u);
    EXPECT_FALSE(sdk->Events().File());
    EXPECT_EQ(analytics->Events().Recent().back().name, "Exception");
    // Cleared again so that the events recorded here do not reach later tests through the global
    // services.
    SocialSdk::Install(nullptr);
    AnalyticsService::Install(nullptr);
}

}  // namespace
}  // namespace tess::test
