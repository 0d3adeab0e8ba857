#include <gtest/gtest.h>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/io/PreferencesStore.h"
#include "support/FreshGameTest.h"

namespace tess::test {
namespace {

class HonestStateTest : public FreshGameTest {};

int Muted() { return PreferencesStore::Current().GetInt("IsSoundsMuted", 0); }

// Frame by frame through Home's fade-in after a match (the fader was opaque for the submission): whenever the sound button is reported interactable a press at
// its reported centre switches the sound, and whenever it is not, the press is lost; the fader shows as
// `loading` for as long as it is up.
TEST_F(HonestStateTest, AButtonIsInteractableExactlyWhenAPressAtItsCentreReachesIt) {
    GameClient c(dir.Path(), true);
    ASSERT_NO_FATAL_FAILURE(c.EnterDevMatch());
    c.Click("pause");
    c.Seconds(1);
    c.Click("pause_end");
    c.Step(2);
    ASSERT_EQ(c.Scene(), "GameOver");
    c.Click("submit");
    while (c.Scene() != "Home") c.Step(1);
    int reached = 0, lost = 0, loadingFrames = 0;
    bool sawLoadingEnd = false;
    for (int frame = 0; frame < 60; ++frame) {
        const nlohmann::json state = c.State();
        nlohmann::json sound;
        for (const auto& b : state["buttons"])
            if (b["name"] == "sound") sound = b;
        ASSERT_FALSE(sound.is_null());
        const bool interactable = sound["interactable"];
        const bool loading = state.value("loading", false);
        if (loading) {
            ++loadingFrames;
            EXPECT_FALSE(interactable) << "frame " << frame << ": reported usable under the fader";
        } else {
            sawLoadingEnd = true;
        }
        const int before = Muted();
        c.Send({{"cmd", "pointer"}, {"action", "down"}, {"x", sound["x"]}, {"y", sound["y"]}});
        c.Step(1);
        c.Send({{"cmd", "pointer"}, {"action", "up"}, {"x", sound["x"]}, {"y", sound["y"]}});
        c.Step(1);
        const bool switched = Muted() != before;
        EXPECT_EQ(switched, interactable) << "frame " << frame << (interactable ? ": reported usable" : ": reported not usable");
        (switched ? reached : lost)++;
    }
    EXPECT_GT(loadingFrames, 5);  // the fader is up for a while after the scene loads
    EXPECT_TRUE(sawLoadingEnd);
    EXPECT_GT(reached, 0);
    EXPECT_GT(lost, 0);
}

}  // namespace
}  // namespace tess::test
