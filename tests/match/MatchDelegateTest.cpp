/*
 * Replaces the installed analytics service with a recorder and checks which event name the
 * delegate sends first when a match begins.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MatchStateFixture.h"
#include "match/MySkillzMatchDelegate.h"
#include "platform/sdk/AnalyticsService.h"

namespace tess::test {
namespace {

class RecordingAnalytics : public AnalyticsService {
public:
    // The list is borrowed, not owned, and must outlive the recorder.
    explicit RecordingAnalytics(std::vector<std::string>* names) : names_(names) {}
    // Stores a copy of the name, as the view need not stay valid after the call.
    void AnalyticsCustomEvent(std::string_view name, const EventParams&) override { names_->emplace_back(name); }

private:
    std::vector<std::string>* names_;
};

class MatchDelegateTest : public MatchStateFixture {
protected:
    std::vector<std::string> events;
    void SetUp() override {
        MatchStateFixture::SetUp();
        AnalyticsService::Install(std::make_unique<RecordingAnalytics>(&events));
    }
    void TearDown() override {
        // The recorder points at this fixture's list, so it must not stay installed once the
        // fixture is gone.
        AnalyticsService::Install(nullptr);
        MatchStateFixture::TearDown();
    }
};

TEST_F(MatchDelegateTest, OnlyAMatchThatSaysItIsCashIsAProGame) {
    struct Case {
        const char* name;
        std::optional<bool> isCash;
        const char* expected;
    };
    // An absent value is a third state and has to be treated like false.
    for (const Case& c : {Case{"isCash absent", std::nullopt, "Game"}, Case{"isCash false", false, "Game"},
                          Case{"isCash true", true, "Pro Game"}}) {
        SCOPED_TRACE(c.name);
        // Otherwise front() would still return the first case's event.
        events.clear();
        MatchInfo info;
        info.name = "Weekly";
        info.isCash = c.isCash;
        MySkillzMatchDelegate().OnMatchWillBegin(info);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), c.expected);
    }
}

}  // namespace
}  // namespace tess::test
