#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/HeadlessRun.h"
#include "app/Replay.h"
#include "platform/core/Engine.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Trace.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

struct PlayedMatch {
    std::string log;
    std::vector<std::string> trace;
};

// One autoplayed development match of a short clock, as a fresh process would play it, after the one
// reset of process state that every in-process run goes through.
PlayedMatch Play(uint64_t seed, const TempFolder& data, const std::string& rules) {
    ServiceContext::ResetStatics();
    Trace::Capture(true);
    Options o;
    o.headless = true;
    o.autoplay = true;
    o.dev = true;
    o.seed = seed;
    o.rules = rules;
    o.dataDir = (data.Path() / std::to_string(seed)).string();
    PlayedMatch played;
    {
        Game game(o);
        game.GetEngine().LoadSceneNow(0);
        EXPECT_EQ(HeadlessRun::Run(game), 0);
        played.log = game.SessionLog();
        played.trace = Trace::Captured();
    }
    ServiceContext::ResetStatics();
    return played;
}

TEST(ProcessStateTest, TwoMatchesThenAReplayOfTheFirstTellTheFirstStoryByteForByte) {
    TempFolder data;
    const std::string rules = (data.Path() / "rules.json").string();
    std::ofstream(rules) << R"({"time":15,"trashes":1,"shuffles":1})";
    const PlayedMatch first = Play(11, data, rules);
    const PlayedMatch second = Play(12, data, rules);
    ASSERT_FALSE(first.trace.empty());
    ASSERT_NE(first.trace, second.trace) << "the two matches must differ for the check to mean anything";

    std::string error;
    std::vector<std::string> replayed;
    ASSERT_TRUE(Replay::RunText(first.log, error, &replayed)) << error;
    ASSERT_EQ(replayed.size(), first.trace.size());
    for (size_t i = 0; i < replayed.size(); ++i)
        ASSERT_EQ(replayed[i], first.trace[i]) << "trace line " << i + 1;
}

}  // namespace
}  // namespace tess::test
