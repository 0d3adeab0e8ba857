/*
 * Checks how submitted matches are verified: the input log is stored with the score, replayed on
 * the side, and the verdict is applied on a later Update. ManualReplays stands in for the
 * replaying process, so a test decides when a replay ends and with what score, and can look at the
 * state in between. Many tests destroy the platform and start another on the same folder, because
 * verdicts still due, abandoned matches and ranks must all carry over through the database. A
 * match goes from Enter through running scores to SubmitFinalScore, and its verdict is collected
 * by Update. The tests also cover tournament rules, older file layouts and two copies of the game
 * at once.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdk/Clock.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/sdk/MatchRecordStore.h"
#include "platform/sdk/RulesFile.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

class NamesDelegate : public MatchDelegate {
public:
    // Keeps a reference, so the vector must outlive the platform that owns this delegate. The
    // fixture's names member does.
    explicit NamesDelegate(std::vector<std::string>& names) : names_(names) {}
    void OnMatchWillBegin(const MatchInfo& info) override { names_.push_back(info.name); }
    void OnSkillzWillExit() override {}

private:
    std::vector<std::string>& names_;
};

// The rules a match of the built-in tournament is recorded with.
std::string PlayedRules() {
    // Matches written straight to a store use these rules, so the platform that opens the file
    // later finds them played under its own tournament.
    return RulesFile::ToJson(RulesFile::Defaults());
}

// The built-in rules as a replay reports them, with the rules `changed` changed.
std::map<std::string, int> ReplayedRules(const std::map<std::string, int>& changed = {}) {
    std::map<std::string, int> rules;
    // Recorded rules are text and replayed ones integers, so the defaults are converted first. The
    // changes are applied second and win.
    for (const auto& [k, v] : RulesFile::Defaults()) rules[k] = std::stoi(v);
    for (const auto& [k, v] : changed) rules[k] = v;
    return rules;
}

// A replay that ends when the test says so, as a child process would when it is done.
struct ManualReplays {
    struct Replay final : PendingReplay {
        explicit Replay(ManualReplays& owner) : owner_(owner) {}
        // Counts replays that finished as well as those stopped half way, as the platform destroys
        // both.
        ~Replay() override { ++owner_.dropped; }
        bool Done() override {
            // Each question is counted, so a test can tell how often the platform looked at a
            // running replay.
            ++owner_.polls;
            return owner_.answer.has_value();
        }
        // Returns at once whatever the time allowed, so closing a platform with an unfinished
        // replay does not hold the test up.
        bool Wait(double) override { return Done(); }
        // Reads the answer without checking it, so it may be called only after Done has returned
        // true.
        std::optional<int> Score() const override { return *owner_.answer; }
        ManualReplays& owner_;
    };
    std::vector<std::string> started;  // the logs, in the order the replays were started
    // There are two levels of empty: no outer value means still running, while an outer value
    // holding an empty one means ended without a score. So 40 is a score, std::optional<int>() is
    // a log that does not replay, and reset() makes the next replay run on.
    std::optional<std::optional<int>> answer;  // set: the running replay ends with it
    int polls = 0;
    int dropped = 0;
    std::function<std::unique_ptr<PendingReplay>(const std::string&)> Verifier() {
        // The function keeps a pointer to this object, as do its replays through their owner. The
        // object must therefore be declared before the platform that uses it.
        return [this](const std::string& log) {
            // Recorded at the start and not at the end, so a test can see which replay is under
            // way and which still waits.
            started.push_back(log);
            return std::make_unique<Replay>(*this);
        };
    }
};

class ResultsScreens : public LocalPlatformScreens {
public:
    void ShowLobby(const LobbyModel& model) override {
        calls.push_back("lobby");
        lobby = model;
    }
    void UpdateLobby(const LobbyModel& model) override {
        calls.push_back("lobby updated");
        lobby = model;
    }
    void ShowResults(const ResultsModel& model) override {
        calls.push_back("results");
        last = model;
    }
    void UpdateResults(const ResultsModel& model) override {
        calls.push_back("results updated");
        last = model;
    }
    void Hide() override { calls.push_back("hide"); }
    std::vector<std::string> calls;
    // Holds what the player would see now, since shows and updates both overwrite it. The calls
    // list tells which of the two it was.
    ResultsModel last;
    LobbyModel lobby;
};

class MatchIntegrityTest : public ::testing::Test {
public:
    TempFolder folder;
    std::vector<std::string> names;

    void SetUp() override { Clock::SetNowForTests(Clock::FromUtc(2024, 5, 1, 12, 0, 0)); }
    void TearDown() override { Clock::ResetProcessState(); }

    std::unique_ptr<LocalTournamentPlatform> Make(LocalTournamentOptions options = {}) {
        options.dataFolder = folder.Path();
        // Seed 5 is filled in when the test gives neither a seed nor recorded ones. Expected
        // records and hand-written matches below count on that 5.
        if (!options.seed && options.recordedSeeds.empty()) options.seed = 5;
        return std::make_unique<LocalTournamentPlatform>(options);
    }
    void Enter(LocalTournamentPlatform& platform) {
        // From the results a new match starts through PlayAgain and keeps its delegate. From
        // anywhere else a lobby is opened first, which replaces the delegate and would abandon a
        // match under way.
        if (platform.CurrentScreen() == LocalTournamentPlatform::ScreenState::Results) {
            platform.PlayAgain();
            return;
        }
        platform.OpenTournamentLobby(std::make_unique<NamesDelegate>(names));
        platform.EnterMatch();
    }
    // A platform whose run's log is `log` so far (an end line added) and whose replays are `replays`'.
    std::unique_ptr<LocalTournamentPlatform> MakeReplayed(ManualReplays& replays, const std::string& log) {
        LocalTournamentOptions o;
        // The string is captured by reference and read at each submission, so a test can let the
        // log grow between matches. It has to outlive the platform.
        o.matchLog = [&log] { return log + "end\n"; };
        o.verifier = replays.Verifier();
        return Make(o);
    }
    std::vector<MatchRecord> Records() {
        // Opens a connection of its own, so the stored state can be read while a platform is still
        // running. The records come oldest first.
        auto store = MatchRecordStore::Open(folder / MatchRecordStore::FileName);
        std::vector<MatchRecord> records;
        for (int64_t id : store->MatchIds()) records.push_back(*store->Load(id));
        return records;
    }
};

TEST_F(MatchIntegrityTest, EverySubmittedMatchKeepsItsLogAndIsReplayedAgainstTheSubmittedScore) {
    struct Case {
        const char* name;
        std::optional<int> replayed;  // what the verifier answers
        int submitted;
        bool flagged;
    };
    const Case cases[] = {
        {"replay agrees", 70, 70, false},
        {"replay scores less", 40, 70, true},
        {"log does not replay", std::nullopt, 70, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Each case starts from an empty folder, so its match has id 1, which the verifier below
        // relies on.
        std::filesystem::remove_all(folder.Path(), ec);
        std::filesystem::create_directories(folder.Path());
        std::vector<std::string> verified;
        LocalTournamentOptions o;
        // The log is taken at the submission and must be stored and replayed byte for byte.
        o.matchLog = [] { return std::string("the input log\n"); };
        o.verifier = [&](const std::string& log) {
            verified.push_back(log);
            // The score is stored before the replay runs.
            auto store = MatchRecordStore::Open(folder / MatchRecordStore::FileName);
            // A crash during the replay would otherwise lose the score, so the final score must
            // already be readable from the file at this point.
            EXPECT_EQ(store->Load(1)->finalScore, std::optional<int>(c.submitted));
            // The replay is already finished when handed over, but its verdict still waits for the
            // Update below.
            return PendingReplay::Answered(c.replayed);
        };
        auto platform = Make(o);
        Enter(*platform);
        // The running score equals the final one, so no plausibility rule flags the match and a
        // flag can come from the replay alone.
        platform->ReportRunningScore(c.submitted);
        platform->SubmitFinalScore(c.submitted);
        platform->Update();  // the next frame collects the verdict
        ASSERT_TRUE(platform->LastResults());
        EXPECT_EQ(platform->LastResults()->flagged, c.flagged);
        platform.reset();
        // The log went to the verifier exactly once, even across closing the platform.
        EXPECT_EQ(verified, std::vector<std::string>{"the input log\n"});
        auto records = Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].inputLog, std::optional<std::string>("the input log\n"));
        // When the log does not replay, the replayed score stays empty and the flag alone tells
        // that a verdict was given.
        EXPECT_EQ(records[0].replayedScore, c.replayed);
        EXPECT_EQ(records[0].flagged, c.flagged);
    }
}

TEST_F(MatchIntegrityTest, TheReplayRunsOnTheSideAndItsVerdictComesOnALaterFrame) {
    ManualReplays replays;
    const std::string log = "header\nplay\n";
    auto platform = MakeReplayed(replays, log);
    auto screens = std::make_unique<ResultsScreens>();
    // The platform takes over the screens; this pointer is good for as long as the platform lives.
    ResultsScreens* shown = screens.get();
    platform->SetScreens(std::move(screens));
    Enter(*platform);
    platform->ReportRunningScore(70);
    // Forgets the lobby and match calls so that the lists below begin with the submission.
    shown->calls.clear();
    platform->SubmitFinalScore(70);
    // The submission returns with the replay started, not finished: the results are up at once.
    ASSERT_EQ(replays.started, std::vector<std::string>{"header\nplay\nend\n"});
    ASSERT_EQ(shown->calls, std::vector<std::string>{"results"});
    EXPECT_EQ(shown->last.rankedMatches, 1);
    EXPECT_FALSE(shown->last.flagged);
    EXPECT_EQ(platform->VerificationsPending(), 1u);
    for (int frame = 0; frame < 5; ++frame) platform->Update();  // frames go on while it runs
    // Five frames make five questions, so each Update polls once and the submission itself does
    // not.
    EXPECT_EQ(replays.polls, 5);
    EXPECT_EQ(shown->calls, std::vector<std::string>{"results"});
    // An unfinished replay leaves nothing in the record, so the match still counts as unverified.
    EXPECT_FALSE(Records()[0].replayedScore);

    replays.answer = 40;  // it ends, scoring less than was submitted
    platform->Update();
    EXPECT_EQ(platform->VerificationsPending(), 0u);
    EXPECT_EQ(replays.dropped, 1);
    // The open results are updated in place and not shown a second time.
    ASSERT_EQ(shown->calls, (std::vector<std::string>{"results", "results updated"}));
    EXPECT_TRUE(shown->last.flagged);
    EXPECT_EQ(shown->last.flagReason, "replayed score 40 differs from the submitted 70");
    // The match counted as the one ranked match while it waited. The flag takes it out, leaving no
    // ranked match and no best score.
    EXPECT_EQ(shown->last.rankedMatches, 0);
    EXPECT_FALSE(shown->last.bestScore);
    const auto record = Records()[0];
    EXPECT_EQ(record.replayedScore, std::optional<int>(40));
    EXPECT_TRUE(record.flagged);
    EXPECT_EQ(record.flagReason, std::optional<std::string>("replayed score 40 differs from the submitted 70"));
}

TEST_F(MatchIntegrityTest, AVerdictThatComesDuringTheNextMatchMarksTheMatchItBelongsTo) {
    ManualReplays replays;
    std::string log = "header\nfirst\n";
    auto platform = MakeReplayed(replays, log);
    Enter(*platform);
    platform->ReportRunningScore(70);
    platform->SubmitFinalScore(70);
    // The results screen is up, so this goes through PlayAgain and the second match begins while
    // the first replay is running.
    Enter(*platform);  // play again before the replay is done
    platform->ReportRunningScore(10);
    replays.answer = std::optional<int>();  // the first match's log does not replay
    // The verdict is collected in the middle of the second match and must not end it or mark it.
    platform->Update();
    EXPECT_TRUE(platform->MatchInProgress());
    log += "second\n";
    platform->ReportRunningScore(20);
    // Back to running before the next submission, or the second replay would end at once with the
    // first one's failed answer.
    replays.answer.reset();
    platform->SubmitFinalScore(20);
    EXPECT_FALSE(platform->LastResults()->flagged) << "the verdict was the first match's";
    replays.answer = 20;
    platform->Update();
    EXPECT_FALSE(platform->LastResults()->flagged);
    platform.reset();

    ASSERT_EQ(replays.started.size(), 2u);
    // The replay needs the run from its beginning, so it is given the whole log and not just the
    // part the second match added.
    EXPECT_EQ(replays.started[1], "header\nfirst\nsecond\nend\n");
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].flagged);
    EXPECT_EQ(records[0].flagReason, std::optional<std::string>("the match's input log does not replay"));
    EXPECT_FALSE(records[1].flagged);
    EXPECT_EQ(records[1].replayedScore, std::optional<int>(20));
}

TEST_F(MatchIntegrityTest, ReplaysRunOneAtATimeInTheOrderTheMatchesWereSubmitted) {
    ManualReplays replays;
    std::string log = "header\n";
    auto platform = MakeReplayed(replays, log);
    // No answer is set in this loop, so the first replay keeps running while the other two
    // submissions line up behind it.
    for (int score : {10, 20, 30}) {
        log += std::to_string(score) + "\n";
        Enter(*platform);
        platform->ReportRunningScore(score);
        platform->SubmitFinalScore(score);
        platform->Update();
    }
    EXPECT_EQ(replays.started.size(), 1u) << "the second waits for the first";
    EXPECT_EQ(platform->VerificationsPending(), 3u);
    // One Update settles one match. If the answer 10 were also applied to the second match, that
    // match would be flagged for differing from 20, and the checks at the end would fail.
    for (int score : {10, 20, 30}) {
        replays.answer = score;
        platform->Update();
        replays.answer.reset();
    }
    EXPECT_EQ(platform->VerificationsPending(), 0u);
    EXPECT_EQ(replays.started, (std::vector<std::string>{"header\n10\nend\n", "header\n10\n20\nend\n",
                                                         "header\n10\n20\n30\nend\n"}));
    platform.reset();
    for (const auto& record : Records()) {
        EXPECT_FALSE(record.flagged);
        EXPECT_EQ(record.replayedScore, record.finalScore);
    }
}

// A verdict holds the record against what its log played and against the tournament's rules, and a log
// stored for another match too is never ranked: each case is one way a record and its log disagree.
TEST_F(MatchIntegrityTest, AMatchWhoseRecordItsLogOrTheTournamentDisagreeWithIsNotRanked) {
    std::ofstream(folder / "easy.json") << R"({"time": 900, "trashes": 99})";
    struct Case {
        const char* name;
        std::optional<PlayedMatch> played;  // what the replay says the log played (seed 5 is the record's)
        bool easierRulesRecorded;           // the match was recorded with easy.json, the tournament has none
        bool sameLogStoredBefore;           // an earlier run stored this very log for a match of seed 5
        const char* flag;                   // the flag expected, or none
    };
    // The replayed score is 70 in all the cases, so a flag has to come from the seed, the rules or
    // the repeated log. In the case of easier rules the replay reports the recorded rules, so
    // record and log agree and just the tournament differs. Without details from the replay, seed
    // and rules are not held against the match.
    const Case cases[] = {
        {"all agree", PlayedMatch{5, ReplayedRules()}, false, false, nullptr},
        {"the replay does not say", std::nullopt, false, false, nullptr},
        {"the log plays another seed", PlayedMatch{6, ReplayedRules()}, false, false,
         "the input log plays seed 6, the record says 5"},
        {"the log plays other rules", PlayedMatch{5, ReplayedRules({{"time", 900}})}, false, false,
         "the input log plays other rules than the record's: time 900 (recorded 120)"},
        {"recorded with easier rules than the tournament's",
         PlayedMatch{5, ReplayedRules({{"time", 900}, {"trashes", 99}})}, true, false,
         "played with other rules than the tournament's: time 900 (tournament 120), "
         "trashes 99 (tournament 2)"},
        {"the same log stored twice", PlayedMatch{5, ReplayedRules()}, false, true,
         "the same input log is stored for match #1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Clears the database of the case before but keeps easy.json, which is written once for
        // all the cases.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            if (entry.path().filename() != "easy.json") std::filesystem::remove_all(entry.path(), ec);
        // This match is #1 and already has its verdict, so the next run does not replay it. The
        // match played below with the same log becomes #2 and is the one flagged.
        if (c.sameLogStoredBefore) {
            auto store = MatchRecordStore::Open(folder / MatchRecordStore::FileName);
            const int64_t id = store->BeginMatch(5, PlayedRules(), "t0");
            store->AddRunningScore(id, 1, 70);
            ASSERT_TRUE(store->FinishMatch(id, 70, "t1", std::string("header\nplay\nend\n")));
            store->SetReplayedScore(id, 70);
        }
        if (c.easierRulesRecorded) {
            // Played and submitted in a run given the easy rules; its replay had not answered when it closed.
            ManualReplays never;
            LocalTournamentOptions o;
            o.rulesFile = folder / "easy.json";
            o.matchLog = [] { return std::string("header\nplay\nend\n"); };
            o.verifier = never.Verifier();
            // With no time to wait at closing, the running replay is stopped and the match is left
            // without a verdict for the next start.
            o.closingWaitSeconds = 0;
            auto platform = Make(o);
            Enter(*platform);
            platform->ReportRunningScore(70);
            platform->SubmitFinalScore(70);
        }
        // This run has no rules file, so it is the built-in tournament that judges the match, also
        // when the match was recorded with the easier rules.
        LocalTournamentOptions o;
        o.matchLog = [] { return std::string("header\nplay\nend\n"); };
        o.verifier = [&](const std::string&) { return PendingReplay::Answered(70, c.played); };
        auto platform = Make(o);
        // With the easier rules there is already a match waiting in the records, and playing
        // another would make two. The Update below then gives the verdict on the waiting one.
        if (!c.easierRulesRecorded) {
            Enter(*platform);
            platform->ReportRunningScore(70);
            platform->SubmitFinalScore(70);
        }
        platform->Update();  // the verdict
        EXPECT_EQ(platform->VerificationsPending(), 0u);
        // A flagged match leaves no best score, except where the earlier match with the same log
        // is still there with its 70.
        EXPECT_EQ(platform->BestScore().has_value(), c.flag == nullptr || c.sameLogStoredBefore);
        platform.reset();
        const auto records = Records();
        // The last record is the match under judgement: #2 when a log was stored before, otherwise
        // the single match.
        const MatchRecord& judged = records.back();
        EXPECT_EQ(judged.replayedScore, std::optional<int>(70));
        EXPECT_EQ(judged.flagged, c.flag != nullptr);
        if (c.flag) {
            EXPECT_EQ(judged.flagReason, std::optional<std::string>(c.flag));
        }
        if (c.sameLogStoredBefore) {
            EXPECT_FALSE(records.front().flagged) << "the first one stored keeps its rank";
        }
    }
}

// A match ranks in the tournament whose rules it was played with: one played and verified with easier
// rules is not the best of the built-in tournament, and stays the best of its own.
TEST_F(MatchIntegrityTest, AMatchRanksOnlyInTheTournamentOfItsRules) {
    std::ofstream(folder / "easy.json") << R"({"time": 900, "trashes": 99})";
    // The verifiers read this through a reference, so changing it later changes the answers of
    // platforms made afterwards.
    int replayed = 70;  // the replays agree with what is submitted
    auto options = [&](bool easy) {
        LocalTournamentOptions o;
        if (easy) o.rulesFile = folder / "easy.json";
        // The two tournaments need different logs, or the second match would be flagged for a log
        // that is already stored.
        o.matchLog = [easy] {
            return std::string(easy ? "header\neasy play\nend\n" : "header\nplay\nend\n");
        };
        o.verifier = [&](const std::string&) { return PendingReplay::Answered(replayed); };
        return o;
    };
    {
        auto easy = Make(options(true));
        Enter(*easy);
        easy->ReportRunningScore(70);
        easy->SubmitFinalScore(70);
        easy->Update();
        EXPECT_FALSE(easy->LastResults()->flagged);
        EXPECT_EQ(easy->BestScore(), std::optional<int>(70));
    }
    auto standard = Make(options(false));
    // The 70 is in the same database, yet the standard tournament has no best score, because that
    // match was played with other rules.
    EXPECT_EQ(standard->BestScore(), std::nullopt);
    Enter(*standard);
    replayed = 40;
    standard->ReportRunningScore(40);
    standard->SubmitFinalScore(40);
    standard->Update();
    ASSERT_TRUE(standard->LastResults());
    // First of one, although 70 is the higher number: ranks are counted among matches of the same
    // rules.
    EXPECT_EQ(standard->LastResults()->rank, 1);
    EXPECT_EQ(standard->LastResults()->rankedMatches, 1);
    EXPECT_EQ(standard->BestScore(), std::optional<int>(40));
    standard.reset();
    // Opening the file as the standard tournament in between has neither flagged the easy match
    // nor taken its rank.
    EXPECT_EQ(Make(options(true))->BestScore(), std::optional<int>(70));
}

// The score is stored before its replay starts, so a game that ends while it runs loses nothing: the
// match waits in the records, ranked as submitted, and the next start replays it.
TEST_F(MatchIntegrityTest, AMatchWhoseReplayWasCutShortIsReplayedAtTheNextStart) {
    struct Case {
        const char* name;
        bool processDied;  // nothing ran after the submission; else the game quit, its replay unfinished
    };
    for (const Case c : {Case{"the game quit", false}, Case{"the process died", true}}) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::filesystem::remove_all(folder.Path(), ec);
        std::filesystem::create_directories(folder.Path());
        std::string log = "header\nfirst\n";
        if (c.processDied) {
            // As a process killed right after its submission leaves the records: the match finished,
            // nothing after.
            auto store = MatchRecordStore::Open(folder / MatchRecordStore::FileName);
            const int64_t id = store->BeginMatch(5, PlayedRules(), "t0");
            store->AddRunningScore(id, 1, 70);
            // Finished with a score and a log but without a replayed score: that combination marks
            // a match as still waiting for its verdict.
            ASSERT_TRUE(store->FinishMatch(id, 70, "t1", log + "end\n"));
        } else {
            ManualReplays never;  // never ends
            LocalTournamentOptions o;
            o.matchLog = [&] { return log + "end\n"; };
            o.verifier = never.Verifier();
            o.closingWaitSeconds = 0;
            auto platform = Make(o);
            Enter(*platform);
            platform->ReportRunningScore(70);
            platform->SubmitFinalScore(70);
            {
                log += "second\n";
                // The second match is submitted while the first replay still runs, so both must
                // survive the closing.
                Enter(*platform);
                platform->ReportRunningScore(30);
                platform->SubmitFinalScore(30);
                platform.reset();
                // One dropped replay for two matches: the second was still queued and its replay
                // had not been started.
                EXPECT_EQ(never.dropped, 1) << "the replay under way is stopped";
            }
        }
        const size_t submitted = c.processDied ? 1 : 2;
        auto records = Records();
        ASSERT_EQ(records.size(), submitted);
        for (const auto& record : records) {
            // A replay that was cut short says nothing about the match, so closing must neither
            // flag it nor invent a score.
            EXPECT_FALSE(record.replayedScore);
            EXPECT_FALSE(record.flagged);
        }
        {
            auto history = Make()->RecentResults(5);  // a start without a verifier (a browser page) waits too
            // The history is newest first, so its last entry is the first match with 70.
            ASSERT_EQ(history.size(), submitted);
            EXPECT_FALSE(history.back().flagged);
            EXPECT_EQ(history.back().finalScore, 70);
        }
        EXPECT_EQ(Records()[0].replayedScore, std::nullopt);

        ManualReplays replays;
        LocalTournamentOptions o;
        o.verifier = replays.Verifier();
        auto next = Make(o);
        // The queue is filled from the records as the platform starts, without any match being
        // played in this run.
        EXPECT_EQ(next->VerificationsPending(), submitted);
        // Starts the oldest waiting replay. It has no answer yet, so the second match stays
        // queued.
        next->Update();
        // Put back together from the records: the second match's log holds only what it added.
        ASSERT_EQ(replays.started, std::vector<std::string>{"header\nfirst\nend\n"});
        replays.answer = 70;
        next->Update();
        // In the case of the dead process nothing is left to judge, so this answer has no effect.
        replays.answer = 25;  // the second, if any, replays to less
        next->Update();
        EXPECT_EQ(next->VerificationsPending(), 0u);
        next.reset();
        records = Records();
        EXPECT_EQ(records[0].replayedScore, std::optional<int>(70));
        EXPECT_FALSE(records[0].flagged);
        if (!c.processDied) {
            // The second log was stored as an addition to the first and is put together again
            // before the replay.
            EXPECT_EQ(replays.started[1], "header\nfirst\nsecond\nend\n");
            EXPECT_EQ(records[1].replayedScore, std::optional<int>(25));
            // 25 was replayed and 30 submitted, so this one is flagged while the first keeps its
            // rank.
            EXPECT_TRUE(records[1].flagged);
        }
        ManualReplays again;
        o.verifier = again.Verifier();
        // Matches with a verdict, flagged or not, are not queued again at a later start.
        EXPECT_EQ(Make(o)->VerificationsPending(), 0u) << "a verdict is given once";
    }
}

// No process to replay in (none could be started) is this machine's trouble, not the match's: no verdict is
// given, and the next start replays it.
TEST_F(MatchIntegrityTest, AReplayThatCannotBeStartedLeavesTheMatchToTheNextStart) {
    {
        LocalTournamentOptions o;
        o.matchLog = [] { return std::string("header\nplay\nend\n"); };
        // A null replay means it could not be started, which differs from one that ended without a
        // score: that one flags the match.
        o.verifier = [](const std::string&) { return std::unique_ptr<PendingReplay>(); };
        auto platform = Make(o);
        Enter(*platform);
        platform->ReportRunningScore(70);
        platform->SubmitFinalScore(70);
        platform->Update();
        // The match leaves this run's queue, so the platform does not try again on every frame.
        EXPECT_EQ(platform->VerificationsPending(), 0u);
        EXPECT_FALSE(platform->LastResults()->flagged);
    }
    EXPECT_FALSE(Records()[0].flagged);
    ManualReplays replays;
    const std::string unused;
    // No match is submitted in this run, so the log string given here is not used. What gets
    // replayed comes from the record.
    auto next = MakeReplayed(replays, unused);
    next->Update();
    EXPECT_EQ(replays.started, std::vector<std::string>{"header\nplay\nend\n"});
    replays.answer = 70;
    next->Update();
    next.reset();
    EXPECT_EQ(Records()[0].replayedScore, std::optional<int>(70));
    EXPECT_FALSE(Records()[0].flagged);
}

TEST_F(MatchIntegrityTest, ALaterMatchOfARunStoresOnlyWhatItsLogAdds) {
    // The run's log grows; each submission sees it up to that moment, with an end line.
    std::string log = "header\nmatch one\n";
    LocalTournamentOptions o;
    o.matchLog = [&] { return log + "end\n"; };
    auto platform = Make(o);
    Enter(*platform);
    // Zero without any running score is a plausible result, so these matches are not flagged and
    // the test is about their logs alone.
    platform->SubmitFinalScore(0);
    log += "match two\n";
    Enter(*platform);
    platform->SubmitFinalScore(0);
    log += "match three\n";
    Enter(*platform);
    platform->SubmitFinalScore(0);
    platform.reset();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / MatchRecordStore::FileName).string().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // Reads the columns as stored, since the store's own functions would return the logs already
    // put together.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT input_log, log_base FROM matches ORDER BY id", -1, &s, nullptr), SQLITE_OK);
    std::vector<std::pair<std::string, int64_t>> rows;
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);
    sqlite3_close(db);
    // log_base names the match whose log this one continues, and 0 marks a log stored whole. Match
    // three builds on 2, which builds on 1. Each part has its own end line, and the rebuilt logs
    // below keep just the last of these.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, int64_t>>{
                        {"header\nmatch one\nend\n", 0}, {"match two\nend\n", 1}, {"match three\nend\n", 2}}));

    auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].inputLog, std::optional<std::string>("header\nmatch one\nend\n"));
    EXPECT_EQ(records[1].inputLog, std::optional<std::string>("header\nmatch one\nmatch two\nend\n"));
    EXPECT_EQ(records[2].inputLog, std::optional<std::string>("header\nmatch one\nmatch two\nmatch three\nend\n"));
}

TEST_F(MatchIntegrityTest, AMatchLeftWithoutAFinalScoreIsRecordedAsAbandoned) {
    struct Case {
        const char* name;
        // A plain function pointer, so the cases capture nothing and get what they need as
        // arguments. The platform is passed as the owning pointer so that quitting can destroy it.
        // A null pointer marks the case in which the process dies.
        void (*leave)(std::unique_ptr<LocalTournamentPlatform>&, MatchIntegrityTest&);
        const char* reason;
    };
    const Case cases[] = {
        {"the player quit", [](auto& p, auto&) { p.reset(); }, "abandoned: the player quit mid-match"},
        {"the lobby was opened again",
         [](auto& p, auto& t) { p->OpenTournamentLobby(std::make_unique<NamesDelegate>(t.names)); },
         "abandoned: the lobby was opened mid-match"},
        // The process dies: nothing more is written; the next start finds the match without an end.
        {"the process died", nullptr, "abandoned: the game ended mid-match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::filesystem::remove_all(folder.Path(), ec);
        std::filesystem::create_directories(folder.Path());
        if (c.leave) {
            auto platform = Make();
            Enter(*platform);
            platform->ReportRunningScore(30);
            platform->ReportRunningScore(90);
            c.leave(platform, *this);
        } else {
            // Writing the start and the scores straight to the store, without a finish, leaves the
            // file as a killed game would.
            auto store = MatchRecordStore::Open(folder / MatchRecordStore::FileName);
            const int64_t id = store->BeginMatch(5, PlayedRules(), "t0");
            store->AddRunningScore(id, 1, 30);
            store->AddRunningScore(id, 2, 90);
        }
        auto next = Make();  // the next start
        auto history = next->RecentResults(5);
        ASSERT_EQ(history.size(), 1u);
        EXPECT_TRUE(history[0].flagged);
        // The reason is fixed when the match is left. Neither the closing after the reopened lobby
        // nor the next start overwrites it.
        EXPECT_EQ(history[0].flagReason, c.reason);
        // The last running score serves as the final score, so the history can show how far the
        // match got.
        EXPECT_EQ(history[0].finalScore, 90);
        EXPECT_EQ(next->Records().CountRanked(), 0);
    }
}

TEST_F(MatchIntegrityTest, TheResultsAndTheHistoryGiveAMatchOneNumber) {
    // Two matches of an earlier run.
    {
        auto platform = Make();
        Enter(*platform);
        platform->SubmitFinalScore(0);
        Enter(*platform);
        platform->SubmitFinalScore(0);
    }
    // Both matches of the earlier run put their names here, so the list is emptied to leave just
    // the new one.
    names.clear();
    auto platform = Make();
    Enter(*platform);
    platform->SubmitFinalScore(0);
    ASSERT_EQ(names.size(), 1u);
    const auto history = platform->RecentResults(1);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, 3);
    // The number comes from the match id in the database and not from a count within the run, so
    // the third match is #3 although this run played just one.
    EXPECT_EQ(names[0], "Local Tournament #3");
    EXPECT_EQ(platform->LastResults()->matchName, "Local Tournament #3");
}

TEST_F(MatchIntegrityTest, RecordedSeedsComeFirstAndEverySeedIsAnnounced) {
    std::vector<uint64_t> announced;
    LocalTournamentOptions o;
    o.recordedSeeds = {900, 17};
    o.seed = 5;
    o.onMatchSeed = [&](uint64_t seed) { announced.push_back(seed); };
    auto platform = Make(o);
    for (int i = 0; i < 3; ++i) {
        Enter(*platform);
        platform->SubmitFinalScore(0);
    }
    // The two recorded seeds are used up in order. The third match then gets 5 + 2 = 7, since the
    // recorded matches count as steps from the fixed seed: it is what that match would have had
    // without them.
    EXPECT_EQ(announced, (std::vector<uint64_t>{900, 17, 7}));
}

TEST_F(MatchIntegrityTest, AFileOfTheFirstLayoutIsBroughtUpToDateWithItsMatches) {
    const auto file = folder / MatchRecordStore::FileName;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
        // This layout has no columns for the log or the replayed score, and its user_version of 1
        // tells the store which layout it meets. One finished match is put in to see that it comes
        // through.
        const char* v1 =
            "CREATE TABLE matches(id INTEGER PRIMARY KEY, seed INTEGER NOT NULL, rules TEXT NOT NULL,"
            " started_at TEXT NOT NULL, ended_at TEXT, final_score INTEGER, flagged INTEGER NOT NULL DEFAULT 0,"
            " flag_reason TEXT);"
            "CREATE TABLE running_scores(match_id INTEGER NOT NULL REFERENCES matches(id), sequence INTEGER NOT NULL,"
            " score INTEGER NOT NULL, PRIMARY KEY(match_id, sequence)) WITHOUT ROWID;"
            "INSERT INTO matches(seed, rules, started_at, ended_at, final_score) VALUES(11, '{}', 't0', 't1', 250);"
            "PRAGMA application_id = 1414349140; PRAGMA user_version = 1;";
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto store = MatchRecordStore::Open(file);
    // A store that could not use the file might carry on in memory, and the writes below would
    // then prove nothing about the upgrade.
    ASSERT_FALSE(store->InMemory());
    auto old = store->Load(1);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->finalScore, std::optional<int>(250));
    // A match from before logs were stored has none, and this must read as absent and not as an
    // empty log.
    EXPECT_FALSE(old->inputLog);
    const int64_t id = store->BeginMatch(12, PlayedRules(), "t2");
    store->FinishMatch(id, 40, "t3", std::string("log"));
    store->SetReplayedScore(id, 40);
    auto fresh = store->Load(id);
    // Writing and reading back both new values shows that the missing columns were added to the
    // existing table.
    EXPECT_EQ(fresh->inputLog, std::optional<std::string>("log"));
    EXPECT_EQ(fresh->replayedScore, std::optional<int>(40));
    // An older layout is not damage, so the file must be upgraded in place and not moved aside.
    EXPECT_FALSE(std::filesystem::exists(folder / "tournament.db.corrupt-1"));
}

TEST_F(MatchIntegrityTest, TheHistoryTellsEachMatchsState) {
    ManualReplays replays;
    std::string log = "header\n";
    auto platform = MakeReplayed(replays, log);
    // Replayed to the same score; replayed to another; left mid-match; submitted, its replay running.
    for (auto [score, replayed] : {std::pair{70, 70}, std::pair{50, 40}}) {
        log += std::to_string(score) + "\n";
        Enter(*platform);
        platform->ReportRunningScore(score);
        platform->SubmitFinalScore(score);
        // Set after the submission and cleared after the Update, so each answer settles the match
        // of its own round: 70 against 70 is ranked, 40 against 50 is flagged.
        replays.answer = replayed;
        platform->Update();
        replays.answer.reset();
    }
    Enter(*platform);
    platform->ReportRunningScore(20);
    // Opening the lobby here abandons the third match at 20. The Enter after it opens the lobby
    // once more and starts the fourth.
    platform->OpenTournamentLobby(std::make_unique<NamesDelegate>(names));
    Enter(*platform);
    platform->ReportRunningScore(30);
    platform->SubmitFinalScore(30);

    const auto history = platform->RecentResults(5);
    ASSERT_EQ(history.size(), 4u);
    using State = MatchResult::State;
    // Newest first, so the match still being replayed leads and the one whose replay agreed comes
    // last.
    EXPECT_EQ(history[0].state, State::AwaitingVerdict);
    EXPECT_EQ(history[1].state, State::Abandoned);
    // This field holds the bare reason, without the "abandoned: " that goes before it in
    // flagReason.
    EXPECT_EQ(history[1].abandoned, "the lobby was opened mid-match");
    EXPECT_EQ(history[2].state, State::Flagged);
    EXPECT_EQ(history[3].state, State::Ranked);
    // The clock stands still in this test, so the four matches share one start time.
    for (const MatchResult& r : history)
        EXPECT_EQ(r.startedAt, Clock::IsoUtc(Clock::FromUtc(2024, 5, 1, 12)));

    replays.answer = 30;
    platform->Update();
    EXPECT_EQ(platform->RecentResults(1)[0].state, State::Ranked);
}

TEST_F(MatchIntegrityTest, WithoutAReplayASubmittedMatchIsRankedAsSubmitted) {
    auto platform = Make();  // a browser page: nothing replays
    Enter(*platform);
    platform->ReportRunningScore(30);
    platform->SubmitFinalScore(30);
    // With nothing to replay it, the match does not show as waiting for a verdict that could not
    // come in this run.
    EXPECT_EQ(platform->RecentResults(1)[0].state, MatchResult::State::Ranked);
}

// The lobby may be up when a verdict lands: what it shows follows it.
TEST_F(MatchIntegrityTest, AVerdictUpdatesTheLobbyOnTheScreen) {
    ManualReplays replays;
    const std::string log = "header\nplay\n";
    auto platform = MakeReplayed(replays, log);
    auto screens = std::make_unique<ResultsScreens>();
    ResultsScreens* shown = screens.get();
    platform->SetScreens(std::move(screens));
    Enter(*platform);
    platform->ReportRunningScore(70);
    platform->SubmitFinalScore(70);
    // Leaves the results first, so that the verdict arrives while the lobby is up and has to
    // update that screen.
    platform->Leave();
    platform->OpenTournamentLobby(std::make_unique<NamesDelegate>(names));
    ASSERT_EQ(shown->lobby.bestScore, std::optional<int>(70));  // ranked as submitted meanwhile
    ASSERT_EQ(shown->lobby.recentResults.size(), 1u);
    EXPECT_EQ(shown->lobby.recentResults[0].state, MatchResult::State::AwaitingVerdict);

    replays.answer = 40;
    platform->Update();
    // The one ranked match is flagged for 40 against 70, so the best score disappears and does not
    // fall to 40.
    EXPECT_FALSE(shown->lobby.bestScore);
    ASSERT_EQ(shown->lobby.recentResults.size(), 1u);
    EXPECT_EQ(shown->lobby.recentResults[0].state, MatchResult::State::Flagged);
    // The verdict refreshes the lobby and must not bring the results back.
    EXPECT_EQ(platform->CurrentScreen(), LocalTournamentPlatform::ScreenState::Lobby);
}

// Two copies of the game on one data folder: the second one's start must leave the first one's match
// under way alone, and that match stays honest to its end.
TEST_F(MatchIntegrityTest, ASecondCopyLeavesTheFirstCopysLiveMatchAlone) {
    auto first = Make();
    Enter(*first);
    first->ReportRunningScore(40);
    // At this point the match has no end in the records, just like one left by a dead process. The
    // second copy has to see that its owner is still alive.
    auto second = Make();  // starts while the first copy plays
    first->ReportRunningScore(90);
    first->SubmitFinalScore(90);
    // The second copy is closed first, so its closing cannot mark the match either before the
    // records are read.
    second.reset();
    first.reset();
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].abandoned);
    // On failure the reason is printed, which tells whether the match was taken for abandoned or
    // flagged for its score.
    EXPECT_FALSE(records[0].flagged) << records[0].flagReason.value_or("");
    EXPECT_EQ(records[0].finalScore, std::optional<int>(90));
}

TEST_F(MatchIntegrityTest, ASubmissionClearsAnAbandonmentMadeByMistake) {
    auto platform = Make();
    Enter(*platform);
    platform->ReportRunningScore(40);
    // As an older copy of the game that took every unfinished match for dead would have marked it.
    {
        auto other = MatchRecordStore::Open(folder / MatchRecordStore::FileName);
        // Written through a second connection while the platform is in the match, so the platform
        // does not learn of it before it submits.
        other->Abandon(platform->MatchId(), "the game ended mid-match", "t1");
    }
    platform->ReportRunningScore(90);
    platform->SubmitFinalScore(90);
    // A submission proves that the match was alive, so the mark and the flag that goes with it are
    // removed and 90 counts as an honest score.
    EXPECT_FALSE(platform->LastResults()->flagged);
    platform.reset();
    const auto record = Records().at(0);
    EXPECT_FALSE(record.abandoned);
    EXPECT_FALSE(record.flagged) << record.flagReason.value_or("");
    EXPECT_EQ(record.finalScore, std::optional<int>(90));
}

TEST_F(MatchIntegrityTest, AMatchWhoseCopyIsGoneIsAbandonedAtTheNextStart) {
    {
        // The store goes out of scope with the match unfinished. Unlike the live match of two
        // running copies, nobody holds it any more when the next platform starts.
        auto store = MatchRecordStore::Open(folder / MatchRecordStore::FileName);
        const int64_t id = store->BeginMatch(5, PlayedRules(), "t0");
        store->AddRunningScore(id, 1, 30);
    }  // that copy is gone: its lock went with it
    auto next = Make();
    const auto history = next->RecentResults(5);
    ASSERT_EQ(history.size(), 1u);
    // The start itself marks the match, so the history shows it as abandoned without an Update.
    EXPECT_EQ(history[0].state, MatchResult::State::Abandoned);
    EXPECT_EQ(history[0].abandoned, "the game ended mid-match");
}

}  // namespace
}  // namespace tess::test
