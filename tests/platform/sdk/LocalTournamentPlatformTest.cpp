/*
 * Drives the local tournament platform from lobby to match to results, and checks what the game
 * and the screens hear, what is stored and how matches rank. A recording delegate and recording
 * screens write into one shared Journal, so the order of calls across both can be compared as a
 * single list. The platform takes ownership of both recorders, while the Journal stays with the
 * fixture and can be read after the platform is gone. Platforms made in one test use the same
 * temporary folder and therefore the same database. A match needs an open lobby before EnterMatch,
 * or a results screen before PlayAgain, and ends with SubmitFinalScore.
 */
#include "platform/sdk/LocalTournamentPlatform.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/sdk/Clock.h"
#include "platform/sdk/RulesFile.h"

namespace tess::test {
namespace {

// What the game and the screens heard, in order.
struct Journal {
    std::vector<std::string> calls;
    std::vector<MatchInfo> infos;
    // Sampled inside the begin callback, because a check after EnterMatch returns could not tell
    // whether the match was already running when the game heard of it.
    std::vector<bool> inProgressAtBegin;
    // The latest model handed over, whether by a show or an update. It is empty until the first
    // one arrives, which lets a test tell that a screen was never filled.
    std::optional<LobbyModel> lobby;
    std::optional<ResultsModel> results;
};

// The platform owns this delegate and the delegate refers back to the platform, so the reference
// holds for as long as the delegate is installed.
class RecordingDelegate : public MatchDelegate {
public:
    RecordingDelegate(std::shared_ptr<Journal> journal, TournamentPlatform& platform)
        : journal_(std::move(journal)), platform_(platform) {}
    void OnMatchWillBegin(const MatchInfo& info) override {
        journal_->calls.push_back("begin");
        journal_->infos.push_back(info);
        journal_->inProgressAtBegin.push_back(platform_.MatchInProgress());
    }
    void OnSkillzWillExit() override { journal_->calls.push_back("exit"); }

private:
    std::shared_ptr<Journal> journal_;
    TournamentPlatform& platform_;
};

// Shows and updates get different words in the journal, so a test can tell a screen being opened
// from one being refreshed in place.
class RecordingScreens : public LocalPlatformScreens {
public:
    explicit RecordingScreens(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void ShowLobby(const LobbyModel& model) override {
        journal_->calls.push_back("lobby");
        journal_->lobby = model;
    }
    void UpdateLobby(const LobbyModel& model) override {
        journal_->calls.push_back("lobby updated");
        journal_->lobby = model;
    }
    void ShowResults(const ResultsModel& model) override {
        journal_->calls.push_back("results");
        journal_->results = model;
    }
    void UpdateResults(const ResultsModel& model) override {
        journal_->calls.push_back("results updated");
        journal_->results = model;
    }
    void Hide() override { journal_->calls.push_back("hide"); }

private:
    std::shared_ptr<Journal> journal_;
};

class LocalTournamentPlatformTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    void SetUp() override { Clock::SetNowForTests(Clock::FromUtc(2024, 5, 1, 12, 0, 0)); }
    void TearDown() override { Clock::ResetProcessState(); }

    // The seed is fixed at 42 unless a test asks otherwise, and nullopt lets the platform pick one
    // per match. Calling this twice in a test opens the same database again, which the persistence
    // tests rely on.
    std::unique_ptr<LocalTournamentPlatform> Make(std::optional<uint64_t> seed = 42,
                                                  std::optional<std::filesystem::path> rules = std::nullopt) {
        LocalTournamentOptions options;
        options.dataFolder = folder.Path();
        options.seed = seed;
        options.rulesFile = std::move(rules);
        auto platform = std::make_unique<LocalTournamentPlatform>(options);
        // The screens go in before any lobby is opened, so the journal has the whole sequence from
        // the start.
        platform->SetScreens(std::make_unique<RecordingScreens>(journal));
        return platform;
    }

    void OpenLobby(LocalTournamentPlatform& platform) {
        platform.OpenTournamentLobby(std::make_unique<RecordingDelegate>(journal, platform));
    }

    // Reports each running score, then submits the final one.
    static void Finish(LocalTournamentPlatform& platform, const std::vector<int>& running, int final) {
        for (int score : running) platform.ReportRunningScore(score);
        platform.SubmitFinalScore(final);
    }

    // Plays a whole match from whatever screen is up and ends on the results. After an earlier
    // match it goes through PlayAgain and keeps the delegate; from no screen it opens the lobby
    // first. Calling it during a match would open the lobby in the middle of that match.
    void PlayOne(LocalTournamentPlatform& platform, const std::vector<int>& running, int final) {
        if (platform.CurrentScreen() == LocalTournamentPlatform::ScreenState::Results)
            platform.PlayAgain();
        else {
            if (platform.CurrentScreen() != LocalTournamentPlatform::ScreenState::Lobby) OpenLobby(platform);
            platform.EnterMatch();
        }
        Finish(platform, running, final);
    }
};

TEST_F(LocalTournamentPlatformTest, TheLobbyStartsAMatchThroughTheDelegate) {
    auto platform = Make();
    EXPECT_EQ(platform->Kind(), "local");
    EXPECT_EQ(platform->Screen(), "none");
    EXPECT_FALSE(platform->MatchInProgress());

    OpenLobby(*platform);
    EXPECT_EQ(platform->Screen(), "lobby");
    ASSERT_TRUE(journal->lobby);
    EXPECT_EQ(journal->lobby->rules, RulesFile::Defaults());
    EXPECT_FALSE(journal->lobby->bestScore);

    platform->EnterMatch();
    // The lobby is hidden before the delegate is told, so the game does not begin beneath a screen
    // that is still up.
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"hide", "lobby", "hide", "begin"}));
    EXPECT_EQ(platform->Screen(), "none");
    EXPECT_TRUE(platform->MatchInProgress());
    ASSERT_EQ(journal->infos.size(), 1u);
    EXPECT_TRUE(journal->inProgressAtBegin[0]);
    const MatchInfo& info = journal->infos[0];
    EXPECT_EQ(info.name, "Local Tournament #1");
    // Not cash and ten entry points: the cash entry stays empty instead of being zero.
    EXPECT_EQ(info.isCash, std::optional<bool>(false));
    EXPECT_EQ(info.entryPoints, std::optional<int>(10));
    EXPECT_FALSE(info.entryCash);
    EXPECT_EQ(platform->MatchRules(), RulesFile::Defaults());
}

TEST_F(LocalTournamentPlatformTest, TheSameSeedGivesTheSameFairSequence) {
    auto first = Make(42);
    auto second = Make(42);
    auto other = Make(43);
    for (auto* p : {first.get(), second.get(), other.get()}) {
        OpenLobby(*p);
        p->EnterMatch();
    }
    // The match numbers must be exactly those of a Random built from the match seed, so that
    // anyone who knows the seed can produce the sequence again.
    Random reference(42);
    int differences = 0;
    for (int i = 0; i < 500; ++i) {
        const int a = first->FairRandomRange(0, 1000);
        EXPECT_EQ(a, second->FairRandomRange(0, 1000));
        EXPECT_EQ(a, reference.Range(0, 1000));
        if (a != other->FairRandomRange(0, 1000)) ++differences;
    }
    // Two unrelated sequences over 1000 values agree about once in 1000 draws, so nearly all 500
    // should differ. The limit of 400 leaves a wide margin.
    EXPECT_GT(differences, 400);
    EXPECT_EQ(first->MatchSeed(), std::optional<uint64_t>(42));
}

TEST_F(LocalTournamentPlatformTest, PlayAgainWithAFixedSeedPlaysTheNextSeed) {
    auto platform = Make(7);
    OpenLobby(*platform);
    platform->EnterMatch();
    Finish(*platform, {10}, 10);
    EXPECT_EQ(platform->Screen(), "results");

    platform->PlayAgain();
    EXPECT_TRUE(platform->MatchInProgress());
    // With a fixed seed the second match uses 7 + 1 = 8. It is repeatable from run to run without
    // dealing the same game twice.
    EXPECT_EQ(platform->MatchSeed(), std::optional<uint64_t>(8));
    ASSERT_EQ(journal->infos.size(), 2u);
    EXPECT_EQ(journal->infos[1].name, "Local Tournament #2");
    // A fresh generator matches from its first draw, which shows that the new match does not carry
    // on the generator of the one before.
    Random reference(8);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(platform->FairRandomRange(-5, 5), reference.Range(-5, 5));
}

TEST_F(LocalTournamentPlatformTest, WithoutASeedEveryMatchGetsItsOwn) {
    auto platform = Make(std::nullopt);
    PlayOne(*platform, {}, 0);
    // MatchSeed still answers after the match has ended, so it is copied here before the next
    // match replaces it.
    const auto firstSeed = platform->MatchSeed();
    PlayOne(*platform, {}, 0);
    ASSERT_TRUE(firstSeed && platform->MatchSeed());
    EXPECT_NE(*firstSeed, *platform->MatchSeed());
    // The record must hold the seed that was really used, since nobody supplied one from which it
    // could be worked out later.
    EXPECT_EQ(platform->Records().Load(platform->MatchId())->seed, *platform->MatchSeed());
}

TEST_F(LocalTournamentPlatformTest, FairNumbersOutsideAMatchAreLoggedAndAnswerMin) {
    auto platform = Make();
    {
        LogCapture capture;
        // The minimum is a legal value of the range, so a caller that asks too early still gets a
        // usable number and the error shows in the log.
        EXPECT_EQ(platform->FairRandomRange(3, 9), 3);
        EXPECT_TRUE(capture.ContainsError("outside a match"));
    }
    // The same must hold after a match: its generator may not go on answering once the final score
    // is in.
    PlayOne(*platform, {}, 0);
    LogCapture capture;
    EXPECT_EQ(platform->FairRandomRange(-4, 9), -4);
    EXPECT_TRUE(capture.ContainsError("outside a match"));
}

TEST_F(LocalTournamentPlatformTest, FairRangeIsUniform) {
    auto platform = Make(2024);
    OpenLobby(*platform);
    platform->EnterMatch();
    constexpr int Draws = 30000;
    std::array<int, 3> counts{};
    // The upper bound is exclusive, so the range 0 to 3 gives 0, 1 and 2 and the value can index
    // the three counters.
    for (int i = 0; i < Draws; ++i) {
        const int value = platform->FairRandomRange(0, 3);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 3);
        ++counts[static_cast<size_t>(value)];
    }
    // Each value is expected 10000 times, give or take 200. The seed is fixed, so the result is
    // the same in every run and the narrow tolerance cannot fail by chance.
    for (int count : counts) EXPECT_NEAR(count, Draws / 3, Draws / 3 * 0.02);
}

TEST_F(LocalTournamentPlatformTest, AMatchIsRecordedInSqlite) {
    auto platform = Make(99);
    OpenLobby(*platform);
    platform->EnterMatch();
    // Taken while the match runs; the record is looked up by it once the match is over.
    const int64_t id = platform->MatchId();
    platform->ReportRunningScore(10);
    platform->ReportRunningScore(30);
    // A repeated score is reported on purpose. It is stored as an entry of its own and is no
    // ground for a flag, as only a fall counts.
    platform->ReportRunningScore(30);
    // Moves the end to 12:01:30 so that the start and end stamps differ in the record.
    Clock::AdvanceForTests(std::chrono::seconds(90));
    platform->SubmitFinalScore(30);

    auto record = platform->Records().Load(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->seed, 99u);
    EXPECT_EQ(RulesFile::Parse(record->rulesJson, "record"), RulesFile::Defaults());
    EXPECT_EQ(record->runningScores, (std::vector<int>{10, 30, 30}));
    EXPECT_EQ(record->finalScore, std::optional<int>(30));
    EXPECT_EQ(record->startedAt, "2024-05-01T12:00:00.000Z");
    EXPECT_EQ(record->endedAt, std::optional<std::string>("2024-05-01T12:01:30.000Z"));
    EXPECT_FALSE(record->flagged);
    // Destroying the platform closes its database connection before the file is opened from
    // outside.
    platform.reset();

    // The file itself, as another tool would read it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder / "tournament.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db,
                           "SELECT seed, rules, started_at, ended_at, final_score, flagged, flag_reason,"
                           " (SELECT group_concat(score) FROM (SELECT score FROM running_scores"
                           "   WHERE match_id = matches.id ORDER BY sequence)),"
                           " (SELECT journal_mode FROM pragma_journal_mode)"
                           " FROM matches WHERE id = ?1",
                           -1, &s, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_bind_int64(s, 1, id);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // The text is copied because SQLite's pointer is good only until the statement moves on or is
    // finalized. A NULL column would give a null pointer, so the flag reason in column 6 is
    // checked by its type instead.
    auto text = [&](int column) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, column)));
    };
    EXPECT_EQ(sqlite3_column_int64(s, 0), 99);
    // Rules are stored as a JSON object with text values, so the default time comes back as the
    // string 120.
    EXPECT_EQ(nlohmann::json::parse(text(1)).at("time"), "120");
    EXPECT_EQ(text(2), "2024-05-01T12:00:00.000Z");
    EXPECT_EQ(text(3), "2024-05-01T12:01:30.000Z");
    EXPECT_EQ(sqlite3_column_int(s, 4), 30);
    EXPECT_EQ(sqlite3_column_int(s, 5), 0);
    EXPECT_EQ(sqlite3_column_type(s, 6), SQLITE_NULL);
    EXPECT_EQ(text(7), "10,30,30");
    // Write-ahead logging is a lasting property of the file, so it is seen by a connection that
    // did not set it.
    EXPECT_EQ(text(8), "wal");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(LocalTournamentPlatformTest, ImplausibleScoresFlagTheMatch) {
    struct Case {
        const char* name;
        std::vector<int> running;
        int final;
        const char* reason;  // nullptr: not flagged
    };
    // Two rules are tried: running scores may not fall, and the final score must equal the last
    // running one, which counts as 0 if none was reported. So {10, 40, 25} with 25 is flagged for
    // the fall from 40 although the end agrees. {30, 10} with 99 breaks both rules and keeps the
    // first reason.
    const Case cases[] = {
        {"steady", {10, 20, 20, 45}, 45, nullptr},
        {"nothing scored", {}, 0, nullptr},
        {"running score goes down", {10, 40, 25}, 25, "running score went down from 40 to 25"},
        {"final above the last running",
         {10, 20},
         25,
         "final score 25 differs from the last running score 20"},
        {"final below the last running",
         {10, 20},
         15,
         "final score 15 differs from the last running score 20"},
        {"final without any running", {}, 40, "final score 40 differs from the last running score 0"},
        {"first fault is kept", {30, 10}, 99, "running score went down from 30 to 10"},
    };
    // One platform plays all the cases in a row, so a flag or a last running score carried over
    // from the match before would show up here.
    auto platform = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per case, so a reason logged for an earlier case cannot satisfy this one.
        LogCapture capture;
        PlayOne(*platform, c.running, c.final);
        // MatchId still names the finished match while its results are up.
        auto record = platform->Records().Load(platform->MatchId());
        ASSERT_TRUE(record);
        ASSERT_TRUE(platform->LastResults());
        EXPECT_EQ(record->flagged, c.reason != nullptr);
        EXPECT_EQ(platform->LastResults()->flagged, c.reason != nullptr);
        // A flagged match keeps the scores exactly as reported; the flag is added to the evidence
        // and does not replace it.
        EXPECT_EQ(record->runningScores, c.running);
        EXPECT_EQ(record->finalScore, std::optional<int>(c.final));
        if (c.reason) {
            EXPECT_EQ(record->flagReason, std::optional<std::string>(c.reason));
            EXPECT_EQ(platform->LastResults()->flagReason, c.reason);
            EXPECT_TRUE(capture.Contains(c.reason));
        }
    }
}

TEST_F(LocalTournamentPlatformTest, ResultsRankAmongUnflaggedMatches) {
    auto platform = Make();
    PlayOne(*platform, {50}, 50);
    // The first match ranks first among itself: the rank counts from 1 and includes the match
    // being shown.
    EXPECT_EQ(platform->LastResults()->rank, 1);
    PlayOne(*platform, {80}, 80);
    PlayOne(*platform, {500}, 900);  // flagged: never ranked, never best
    // 900 would stand above 80 and 50, hence rank 1, but the number of ranked matches stays at the
    // two unflagged ones.
    EXPECT_EQ(platform->LastResults()->rank, 1) << "the place it would have taken";
    EXPECT_EQ(platform->LastResults()->rankedMatches, 2);
    PlayOne(*platform, {60}, 60);

    ASSERT_TRUE(journal->results);
    const ResultsModel& results = *journal->results;
    EXPECT_EQ(results.finalScore, 60);
    // 60 lies below 80 and above 50, so it is second of three. The flagged 900 above it is not
    // counted.
    EXPECT_EQ(results.rank, 2);
    EXPECT_EQ(results.rankedMatches, 3);
    EXPECT_EQ(results.bestScore, std::optional<int>(80));
    EXPECT_EQ(results.matchName, "Local Tournament #4");
    // The history does include flagged matches, newest first: 60, 900, 80, 50.
    ASSERT_EQ(results.recentResults.size(), 4u);
    EXPECT_EQ(results.recentResults[0].finalScore, 60);
    EXPECT_TRUE(results.recentResults[1].flagged);

    EXPECT_EQ(platform->BestScore(), std::optional<int>(80));
    const auto recent = platform->RecentResults(2);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].finalScore, 60);
    EXPECT_EQ(recent[1].finalScore, 900);
    EXPECT_GT(recent[0].id, recent[1].id);
}

TEST_F(LocalTournamentPlatformTest, LeaveClosesTheScreensAndTellsTheGame) {
    auto platform = Make();
    OpenLobby(*platform);
    // Cleared so that the comparison sees just the calls Leave makes. The same is done below for
    // leaving from the results.
    journal->calls.clear();
    platform->Leave();
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"hide", "exit"}));
    EXPECT_EQ(platform->Screen(), "none");

    // Leaving left no screen up, so PlayOne has to open a new lobby here, which also installs a
    // new delegate.
    PlayOne(*platform, {5}, 5);
    journal->calls.clear();
    platform->Leave();
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"hide", "exit"}));
    EXPECT_FALSE(platform->MatchInProgress());
}

TEST_F(LocalTournamentPlatformTest, ButtonsOfAScreenThatIsNotShownAreIgnored) {
    auto platform = Make();
    LogCapture capture;
    // With no screen up, none of the three buttons applies. Each press must change nothing and
    // leave a line in the log.
    platform->EnterMatch();
    platform->PlayAgain();
    platform->Leave();
    OpenLobby(*platform);
    // PlayAgain belongs to the results and not to the lobby, so it is ignored here. The EnterMatch
    // after it is the one press that counts.
    platform->PlayAgain();
    platform->EnterMatch();
    platform->EnterMatch();  // during the match
    platform->Leave();
    // A single begin after all those presses, and the late Leave did not end the match.
    EXPECT_EQ(journal->infos.size(), 1u);
    EXPECT_TRUE(platform->MatchInProgress());
    EXPECT_TRUE(capture.Contains("EnterMatch ignored"));
    EXPECT_TRUE(capture.Contains("PlayAgain ignored"));
    EXPECT_TRUE(capture.Contains("Leave ignored"));
}

TEST_F(LocalTournamentPlatformTest, ScoresOutsideAMatchAreIgnored) {
    auto platform = Make();
    PlayOne(*platform, {20}, 20);
    const int64_t id = platform->MatchId();
    // The results of the finished match are up now. A late score must not be added to its record
    // or change what the screen shows.
    LogCapture capture;
    platform->ReportRunningScore(5);
    platform->SubmitFinalScore(5);
    EXPECT_EQ(platform->Records().Load(id)->runningScores, std::vector<int>{20});
    EXPECT_EQ(platform->Records().Load(id)->finalScore, std::optional<int>(20));
    EXPECT_EQ(platform->LastResults()->finalScore, 20);
    EXPECT_TRUE(capture.Contains("outside a match"));
}

TEST_F(LocalTournamentPlatformTest, TheGameMayReopenTheLobbyFromTheExitCallback) {
    // Opens a new lobby from within its own exit callback, which gives the platform another
    // delegate while this one is still running. The platform has to keep the old delegate alive
    // until the callback returns.
    class Reopening : public MatchDelegate {
    public:
        Reopening(LocalTournamentPlatform& platform, std::shared_ptr<Journal> journal)
            : platform_(platform), journal_(std::move(journal)) {}
        void OnMatchWillBegin(const MatchInfo&) override {}
        void OnSkillzWillExit() override {
            platform_.OpenTournamentLobby(std::make_unique<RecordingDelegate>(journal_, platform_));
            journal_->calls.push_back("reopened");  // this object must still be alive here
        }

    private:
        LocalTournamentPlatform& platform_;
        std::shared_ptr<Journal> journal_;
    };
    auto platform = Make();
    platform->OpenTournamentLobby(std::make_unique<Reopening>(*platform, journal));
    platform->Leave();
    EXPECT_EQ(platform->Screen(), "lobby");
    platform->EnterMatch();
    // The begin callback of Reopening records nothing, so this entry can only come from the
    // delegate installed during the callback.
    EXPECT_EQ(journal->calls.back(), "begin");
}

TEST_F(LocalTournamentPlatformTest, RulesComeFromTheRulesFile) {
    folder.Write("rules.json", R"({"time": 45, "bombs": "3"})");
    auto platform = Make(42, folder / "rules.json");
    OpenLobby(*platform);
    // The number 45 in the file and the string "3" both end up as text, so rules compare the same
    // however they were written.
    EXPECT_EQ(journal->lobby->rules.at("time"), "45");
    platform->EnterMatch();
    EXPECT_EQ(platform->MatchRules().at("time"), "45");
    EXPECT_EQ(platform->MatchRules().at("bombs"), "3");
    // A rule the file does not mention keeps its built-in value.
    EXPECT_EQ(platform->MatchRules().at("trashes"), "2");
    // The record holds the complete merged rules, defaults included, and not just what the file
    // said.
    EXPECT_EQ(RulesFile::Parse(platform->Records().Load(platform->MatchId())->rulesJson, "record"),
              platform->MatchRules());

    // Edited between matches: play again picks the change up.
    Finish(*platform, {}, 0);
    // The file is read for each match and not once per platform. The first match keeps the 45 it
    // was recorded with.
    folder.Write("rules.json", R"({"time": 30})");
    platform->PlayAgain();
    EXPECT_EQ(platform->MatchRules().at("time"), "30");
}

TEST_F(LocalTournamentPlatformTest, AMissingRulesFileIsLoggedAndTheDefaultsApply) {
    LogCapture capture;
    auto platform = Make(42, folder / "nope.json");
    OpenLobby(*platform);
    platform->EnterMatch();
    EXPECT_EQ(platform->MatchRules(), RulesFile::Defaults());
    // The error names the file, while the match goes ahead with the built-in rules.
    EXPECT_TRUE(capture.ContainsError("nope.json"));
}

TEST_F(LocalTournamentPlatformTest, RecordsOutliveThePlatform) {
    {
        auto platform = Make();
        PlayOne(*platform, {70}, 70);
    }
    auto platform = Make();
    EXPECT_EQ(platform->BestScore(), std::optional<int>(70));
    OpenLobby(*platform);
    // The journal is shared with the first platform, but opening this lobby has overwritten its
    // model. The one result shown therefore came from the database.
    ASSERT_EQ(journal->lobby->recentResults.size(), 1u);
    EXPECT_EQ(journal->lobby->recentResults[0].finalScore, 70);
    EXPECT_EQ(journal->lobby->bestScore, std::optional<int>(70));
}

TEST_F(LocalTournamentPlatformTest, ACorruptDatabaseIsMovedAsideAndANewOneStarted) {
    // The text is longer than a few bytes but has no SQLite header, so opening it as a database
    // fails.
    folder.Write("tournament.db",
                 "this is not an SQLite database, just some bytes that got there somehow......");
    LogCapture capture;
    auto platform = Make();
    EXPECT_TRUE(capture.ContainsError("tournament.db"));
    EXPECT_TRUE(std::filesystem::exists(folder / "tournament.db.corrupt-1"));
    // The replacement is a real file. Falling back to memory would also let the match below be
    // played, but it would be lost afterwards.
    EXPECT_FALSE(platform->Records().InMemory());
    PlayOne(*platform, {12}, 12);
    platform.reset();
    // A further platform reads the score from disk, which proves that the new database was kept
    // and not moved aside again.
    EXPECT_EQ(Make()->BestScore(), std::optional<int>(12));
}

TEST_F(LocalTournamentPlatformTest, ScreensInstalledLaterShowWhatIsUp) {
    LocalTournamentOptions options;
    options.dataFolder = folder.Path();
    // The lobby opens although no screens are installed; the platform tracks its state by itself.
    LocalTournamentPlatform platform(options);
    OpenLobby(platform);
    EXPECT_EQ(platform.Screen(), "lobby");
    platform.SetScreens(std::make_unique<RecordingScreens>(journal));
    // Installing screens shows them the current lobby straight away. A hide first, or no call at
    // all, would leave the player without the lobby the platform believes is up.
    EXPECT_EQ(journal->calls, std::vector<std::string>{"lobby"});
}

}  // namespace
}  // namespace tess::test
