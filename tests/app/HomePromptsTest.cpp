#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GameClient.h"
#include "match/Data.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/PreferencesStore.h"

namespace tess::test {
namespace {

// What Home says back to a tap that leads nowhere in the game: Rate shows a note, a promotion asks
// before its page opens.
class HomePromptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceContext::ResetStatics();
        // A player who has played before: Home shows the promotions and Rate.
        GameClient c(dir.Path(), true);
        Data::SetIsFirstLaunch(false);
    }
    void TearDown() override { ServiceContext::ResetStatics(); }

    static bool Shown(GameClient& c, const char* button) { return c.HasVisibleButton(button); }

    TempDir dir;
};

TEST_F(HomePromptsTest, APromotionOpensItsPageOnlyAfterTheQuestion) {
    GameClient c(dir.Path(), true);
    c.Seconds(2);
    ASSERT_TRUE(Shown(c, "promo1"));
    ASSERT_FALSE(Shown(c, "promo_open"));
    struct Case {
        const char* promo;
        const char* answer;  // "promo_open", "promo_stay" or "back"
        int opened;          // open_url events so far
    } cases[] = {
        {"promo1", "promo_stay", 0},
        {"promo2", "back", 0},
        {"promo1", "promo_open", 1},
        {"promo2", "promo_open", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.promo) + " then " + k.answer);
        c.Click(k.promo);
        c.Step(2);
        EXPECT_EQ(c.TraceCount("open_url"), k.opened - (std::string(k.answer) == "promo_open" ? 1 : 0))
            << "the tap alone opens nothing";
        ASSERT_TRUE(Shown(c, "promo_open"));
        EXPECT_TRUE(Shown(c, "promo_stay"));
        EXPECT_EQ(c.State()["home"]["promoQuestion"],
                  std::string("promo1") == k.promo ? "Open Pimlo's page?" : "Open Quorvel's page?");
        // The question covers Home: a second tap on the promotion does not reach it.
        EXPECT_FALSE(c.FindButton(k.promo)["interactable"].get<bool>());
        if (std::string(k.answer) == "back") {
            c.Send({{"cmd", "key"}, {"action", "down"}, {"key", "escape"}});
            c.Step(1);
            c.Send({{"cmd", "key"}, {"action", "up"}, {"key", "escape"}});
            c.Step(1);
        } else {
            c.Click(k.answer);
        }
        c.Step(2);
        EXPECT_FALSE(Shown(c, "promo_open"));
        EXPECT_EQ(c.TraceCount("open_url"), k.opened);
        EXPECT_EQ(c.Scene(), "Home") << "Back on the question closes it, not the game";
    }
}

TEST_F(HomePromptsTest, RateAnswersWithANoteAndKeepsItsLogAndAnalytics) {
    {
        GameClient c(dir.Path(), true);
        c.Seconds(2);
        ASSERT_TRUE(Shown(c, "rate"));
        auto note = [&c] { return c.State()["home"]["rateNote"].get<bool>(); };
        EXPECT_FALSE(note());
        c.Click("rate");
        EXPECT_TRUE(note());
        c.Seconds(2);
        EXPECT_TRUE(note());
        c.Click("rate");  // a second tap keeps it up for the full time again
        c.Seconds(2);
        EXPECT_TRUE(note());
        c.Seconds(1);
        EXPECT_FALSE(note());
    }
    std::ifstream in(dir.Path() / "events.jsonl");
    int rated = 0;
    for (std::string line; std::getline(in, line);) rated += line.find("fb_mobile_rate") != std::string::npos;
    EXPECT_EQ(rated, 2) << "each tap is still an analytics event";
}

}  // namespace
}  // namespace tess::test
