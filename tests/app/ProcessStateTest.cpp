#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/HeadlessRun.h"
#include "app/Replay.h"
#include "art/ArtAtlas.h"
#include "art/ArtLibrary.h"
#include "board/SpotView.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Trace.h"
#include "platform/io/AssetPaths.h"
#include "platform/io/SystemBrowser.h"
#include "platform/io/WebRequest.h"
#include "platform/sdk/Clock.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

struct PlayedMatch {
    std::string log;
    std::vector<std::string> trace;
};

// One autoplayed match of a short clock, after the one reset of process state that every in-process run
// goes through. What the run leaves behind stays for whatever runs next, as it would in a real process.
PlayedMatch Play(uint64_t seed, bool dev, const TempFolder& data, const std::string& rules) {
    ServiceContext::ResetStatics();
    Trace::Capture(true);
    Options o;
    o.headless = true;
    o.autoplay = true;
    o.dev = dev;
    o.seed = seed;
    o.rules = rules;
    o.dataDir = (data.Path() / std::to_string(seed)).string();
    PlayedMatch played;
    Game game(o);
    game.GetEngine().LoadSceneNow(0);
    EXPECT_EQ(HeadlessRun::Run(game), 0);
    played.log = game.SessionLog();
    played.trace = Trace::Captured();
    return played;
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void ExpectSameStory(const std::vector<std::string>& told, const std::vector<std::string>& expected) {
    ASSERT_EQ(told.size(), expected.size());
    for (size_t i = 0; i < told.size(); ++i) ASSERT_EQ(told[i], expected[i]) << "trace line " << i + 1;
}

// A tournament match, then a development match of other rules and seed in the same process, then both
// replayed in it: each replay tells its match's story byte for byte, and the first as a fresh process
// replaying its log tells it.
TEST(ProcessStateTest, TwoMatchesThenAReplayOfTheFirstTellTheFirstStoryByteForByte) {
    TempFolder data;
    const std::string tight = (data.Path() / "tight.json").string();
    const std::string loose = (data.Path() / "loose.json").string();
    std::ofstream(tight) << R"({"time":15,"trashes":1,"shuffles":1})";
    std::ofstream(loose) << R"({"time":20,"trashes":3,"shuffles":0,"bombs":2})";
    const PlayedMatch first = Play(11, false, data, tight);
    const PlayedMatch second = Play(12, true, data, loose);
    ASSERT_FALSE(first.trace.empty());
    ASSERT_NE(first.trace, second.trace) << "the two matches must differ for the check to mean anything";
    ASSERT_NE(first.log.find("\n{\"seed\":11}\n"), std::string::npos) << "the first is a tournament match";

    std::string error;
    std::vector<std::string> replayed;
    ASSERT_TRUE(Replay::RunText(first.log, error, &replayed)) << error;
    ExpectSameStory(replayed, first.trace);
    replayed.clear();
    ASSERT_TRUE(Replay::RunText(second.log, error, &replayed)) << error;
    ExpectSameStory(replayed, second.trace);

    const auto log = data.Path() / "first.jsonl";
    const auto trace = data.Path() / "first.trace.jsonl";
    std::ofstream(log, std::ios::binary) << first.log;
    const std::string cmd = std::string(TESS_BINARY) + " --headless --replay " + log.string() + " --trace " +
                            trace.string() + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ExpectSameStory(Lines(trace), first.trace);
    ServiceContext::ResetStatics();
}

// Each holder of process-wide state is changed as a run would leave it, and the one reset must put it
// back as a fresh process has it.
TEST(ProcessStateTest, TheOneResetPutsBackEveryHolderOfProcessState) {
    struct Holder {
        const char* name;
        std::function<void()> change;  // as a run leaves it
        std::function<bool()> fresh;   // as at process start
    };
    int launched = 0;
    std::shared_ptr<Texture> art;
    std::shared_ptr<Texture> atlas;
    const Holder holders[] = {
        {"the clock", [] { Clock::SetNowForTests(Clock::FromUtc(2001, 1, 1)); },
         [] { return Clock::Now() > Clock::FromUtc(2020, 1, 1); }},
        {"the trace", [] { Trace::Capture(true), Trace::Emit("x"); },
         [] { return Trace::Captured().empty(); }},
        {"the cells' pop-in counter", [] { SpotView::count = 5; }, [] { return SpotView::count == 0; }},
        {"the browser a test installed",
         [&] { SystemBrowser::SetLauncherForTests([&](const std::string&) { return ++launched > 0; }); },
         [&] {
             launched = 0;
             SystemBrowser::Open("https://example.com/");
             return launched == 0;
         }},
        {"a window's browser", [] { SystemBrowser::SetLaunching(true); },
         [] { return !SystemBrowser::Launching(); }},
        {"the art", [&] { art = ArtLibrary::Get(ArtId::HexCell); },
         [&] { return ArtLibrary::Get(ArtId::HexCell) != art; }},
        {"the board atlas", [&] { atlas = ArtAtlas::BoardTexture(); },
         [&] { return ArtAtlas::BoardTexture() != atlas; }},
        {"plain http a test allowed", [] { WebRequest::AllowPlainHttpForTests("http://127.0.0.1:9"); },
         [] { return !WebRequest::IsFetchable("http://127.0.0.1:9/a.png"); }},
        {"the assets folder told", [] { AssetPaths::AssetsDir(); },
         [] {
             LogCapture log;
             AssetPaths::AssetsDir();
             return log.Contains("assets from ");
         }},
    };
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.name);
        ServiceContext context;
        h.change();
        ServiceContext::ResetStatics();
        EXPECT_TRUE(h.fresh());
    }
    ServiceContext::ResetStatics();
}

}  // namespace
}  // namespace tess::test
