#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/Text.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// What the records say of the first match.
struct Row {
    std::optional<int> finalScore;
    std::optional<int> replayedScore;
    bool flagged = false;
};

Row FirstMatch(const fs::path& db) {
    Row row;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return row;
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(handle, "SELECT final_score, replayed_score, flagged FROM matches ORDER BY id LIMIT 1", -1, &s,
                       nullptr);
    if (s && sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_type(s, 0) != SQLITE_NULL) row.finalScore = sqlite3_column_int(s, 0);
        if (sqlite3_column_type(s, 1) != SQLITE_NULL) row.replayedScore = sqlite3_column_int(s, 1);
        row.flagged = sqlite3_column_int(s, 2) != 0;
    }
    sqlite3_finalize(s);
    sqlite3_close(handle);
    return row;
}

std::string Label(GameClient& c, const std::string& name) {
    for (Text* text : c.game->GetEngine().FindObjectsOfType<Text>())
        if (text->gameObject().name == name) return text->text;
    return {};
}

// The replay of a submitted match stands in for the game binary: it says it started, then holds until the
// test lets it go (or 20 s pass), then either answers a score of its own or runs the real replay.
fs::path HeldVerifier(const fs::path& dir) {
    const fs::path script = dir / "verifier.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                          << ": > '" << (dir / "started").string() << "'\n"
                          << "i=0\n"
                          << "while [ ! -e '" << (dir / "go").string() << "' ] && [ $i -lt 2000 ]; do\n"
                          << "  sleep 0.01; i=$((i+1))\n"
                          << "done\n"
                          << "if [ -e '" << (dir / "answer").string() << "' ]; then cat '" << (dir / "answer").string()
                          << "'; exit 0; fi\n"
                          << "exec '" << TESS_BINARY << "' \"$@\"\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// Steps frames until `done` holds, however long the other process takes (bounded, so a broken build
// fails instead of hanging); answers how many frames that took.
template <class Pred>
int StepUntil(GameClient& c, Pred done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int frames = 0;
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        c.Step(1);
        ++frames;
    }
    return frames;
}

// A submitted tournament match is replayed in another process while the game goes on: the submission's
// frame does not wait for it, frames keep coming while it runs, and its verdict lands on a later frame
// (stored, and shown on the results screen if it is still up).
TEST(SubmitVerificationTest, TheSubmittingFrameDoesNotWaitForTheReplayAndTheVerdictLandsLater) {
    struct Case {
        const char* name;
        const char* answer;  // what the replay says; none: the real replay runs
        bool flagged;
    };
    const Case cases[] = {
        {"the replay agrees", nullptr, false},
        {"the replay scores otherwise", R"({"submitted":true,"score":1})", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ServiceContext::ResetStatics();
        TempDir dir;
        const fs::path db = dir / "tournament.db";
        if (k.answer) std::ofstream(dir / "answer") << k.answer << '\n';
        std::ofstream(dir / "rules.json") << R"({"time": 5})";
        Options o = GameClient::MakeOptions(dir.Path(), false, 42, (dir / "rules.json").string());
        o.verifierBinary = HeldVerifier(dir.Path()).string();
        GameClient c(o);
        c.Seconds(2.2);
        c.Click("play");
        c.Click("lobby_play");
        c.Step(1);
        ASSERT_EQ(c.Scene(), "GamePlay");
        c.CloseTutorialAndWaitForTheTray();
        ASSERT_TRUE(c.PlaceAnyPiece());
        c.Seconds(5 + 3);
        ASSERT_EQ(c.Scene(), "GameOver");

        c.Click("submit");  // its frame returns with the replay held
        const int64_t submitted = c.game->GetEngine().FrameCount();
        EXPECT_EQ(c.State()["platform"]["screen"], "results");
        const Row stored = FirstMatch(db);
        ASSERT_TRUE(stored.finalScore) << "the score is stored in the submitting frame";
        EXPECT_FALSE(stored.replayedScore) << "the submitting frame waited for the replay";
        EXPECT_EQ(Label(c, "Rank"), "Rank 1 of 1");

        // The replay is under way and held; the game keeps stepping frames meanwhile.
        StepUntil(c, [&] { return fs::exists(dir / "started"); });
        ASSERT_TRUE(fs::exists(dir / "started"));
        c.Step(30);
        EXPECT_FALSE(FirstMatch(db).replayedScore);
        EXPECT_EQ(Label(c, "Rank"), "Rank 1 of 1");

        std::ofstream(dir / "go").close();
        StepUntil(c, [&] { return FirstMatch(db).replayedScore.has_value(); });
        const Row verified = FirstMatch(db);
        ASSERT_TRUE(verified.replayedScore);
        EXPECT_GT(c.game->GetEngine().FrameCount(), submitted + 30);
        EXPECT_EQ(verified.finalScore, stored.finalScore);
        EXPECT_EQ(verified.flagged, k.flagged);
        if (k.flagged) {
            EXPECT_EQ(verified.replayedScore, std::optional<int>(1));
            EXPECT_EQ(Label(c, "Rank"),
                      "Not ranked: replayed score 1 differs from the submitted " + std::to_string(*stored.finalScore));
        } else {
            EXPECT_EQ(verified.replayedScore, stored.finalScore) << "the real replay scores what was submitted";
            EXPECT_EQ(Label(c, "Rank"), "Rank 1 of 1");
        }
        // The results screen stayed up with its buttons: play again still works.
        EXPECT_EQ(c.State()["platform"]["screen"], "results");
        c.Click("results_again");
        c.Step(1);
        EXPECT_EQ(c.Scene(), "GamePlay");
    }
}

}  // namespace
}  // namespace tess::test
