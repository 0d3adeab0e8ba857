/*
 * Exercises the input log from recording to replay: frames, match seeds and headers are written
 * through InputLog, then read back with Load or Parse and compared value by value. Malformed or
 * oversized text has to be refused with an error that names the place. Two pairs of routes are
 * held against each other: the hand-written frame lines against nlohmann::json's own output, and
 * the fast frame reader against the general JSON reader. A log is closed with Finish or Snapshot,
 * or given an EndLine by hand, where a test needs a last frame beyond the recorded ones.
 * JsonFrameLine, Pointer and ReadBoth serve the comparisons in the second namespace block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>

#include "replay/InputLog.h"
#include "replay/LogLimits.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

using TempDir = TempFolder;

// A server's ticket arrives while the run records: the header names its match and rules from then on,
// in a file and in memory alike, and what was recorded before and after stays.
TEST(InputLogTest, AReplacedHeaderKeepsEveryFrameBeforeAndAfterIt) {
    TempDir dir;
    const auto file = dir.Path() / "log.jsonl";
    // Both logs get the same calls in the same order, so at the end their texts can be compared
    // byte for byte.
    InputLog onFile, inMemory;
    InputLog::Header h;
    h.seed = 5;
    ASSERT_TRUE(onFile.OpenForWriting(file, h));
    inMemory.OpenInMemory(h);
    const InputEvent down{InputEvent::Kind::Pointer, InputAction::Down, 0, {1, 2}, "", {}};
    // Frame 3 goes in under the first header, so ReplaceHeader has a recorded line to carry over.
    for (InputLog* log : {&onFile, &inMemory}) log->RecordFrame(3, {down}, {});
    h.matchId = "m-42";
    h.rules = TournamentPlatform::Rules{{"time", "10"}};
    for (InputLog* log : {&onFile, &inMemory}) {
        // The seed and frame 8 follow the replacement at once: they are lost if the log does not
        // go on writing behind the new header.
        ASSERT_TRUE(log->ReplaceHeader(h));
        log->RecordMatchSeed(77);
        log->RecordFrame(8, {down}, {});
    }
    // Snapshot and Finish must get the same last frame, here 9, because it ends up in the text of
    // both.
    const std::string memoryText = inMemory.Snapshot(9);
    ASSERT_TRUE(onFile.Finish(9));
    std::ifstream in(file);
    // The stream iterators copy each character, newlines included. The extra parentheses round the
    // first argument keep the line from being parsed as a function declaration.
    const std::string fileText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fileText, memoryText);
    // No log.jsonl.new may be left beside the log once the header has been replaced and the log
    // finished.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
    std::string error;
    auto log = InputLog::Load(file, error);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(log->GetHeader().matchId, "m-42");
    ASSERT_TRUE(log->GetHeader().rules);
    EXPECT_EQ(log->GetHeader().rules->at("time"), "10");
    EXPECT_EQ(log->MatchSeeds(), std::vector<uint64_t>{77});
    ASSERT_NE(log->FrameFor(3), nullptr);
    ASSERT_NE(log->FrameFor(8), nullptr);
    // The last recorded frame is 8; the 9 comes from Finish.
    EXPECT_EQ(log->LastFrame(), 9);
}

TEST(InputLogTest, RecordedEventsReadBackFrameByFrame) {
    TempDir dir;
    auto file = dir.Path() / "log.jsonl";
    {
        // The writer lives in its own scope, so it is gone before Load opens the same file.
        InputLog log;
        InputLog::Header h;
        // This seed needs 47 bits, so a reader or writer that cut it to 32 bits would be caught.
        h.seed = 123456789012345ULL;
        h.dev = true;
        h.fps = 30;
        h.prefs["HighScore"] = 250;
        ASSERT_TRUE(log.OpenForWriting(file, h));
        // 10.5 and 20 are exact in binary, so the positions can be compared with plain equality
        // after the trip through text.
        InputEvent down{InputEvent::Kind::Pointer, InputAction::Down, 0, {10.5f, 20}, "", {}};
        InputEvent key{InputEvent::Kind::Key, InputAction::Up, 0, {}, "escape", {}};
        InputEvent touch{InputEvent::Kind::Touch, InputAction::Move, 3, {1, 2}, "", {}};
        log.RecordFrame(5, {down, key}, {});
        log.RecordFrame(6, {}, {});  // nothing happened: no line
        log.RecordFrame(9, {touch}, {true});
        // Frame 40 lies well past the last recorded frame, 9, so LastFrame can only be right if
        // the end of the run is stored apart from the frames.
        log.Finish(40);
    }
    std::string error;
    auto log = InputLog::Load(file, error);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(log->GetHeader().seed, 123456789012345ULL);
    EXPECT_TRUE(log->GetHeader().dev);
    EXPECT_EQ(log->GetHeader().fps, 30);
    EXPECT_EQ(log->GetHeader().prefs.at("HighScore"), 250);
    EXPECT_EQ(log->LastFrame(), 40);
    // A frame in which nothing happened has no entry, and asking for it gives a null pointer, not
    // an empty frame.
    EXPECT_EQ(log->FrameFor(6), nullptr);
    const auto* f5 = log->FrameFor(5);
    ASSERT_NE(f5, nullptr);
    ASSERT_EQ(f5->events.size(), 2u);
    EXPECT_EQ(f5->events[0].position, Vec2(10.5f, 20));
    EXPECT_EQ(f5->events[1].key, "escape");
    EXPECT_TRUE(f5->app.empty());
    // The checks on f5 are finished before FrameFor is called again, so the test does not depend
    // on a returned pointer outliving the next call.
    const auto* f9 = log->FrameFor(9);
    ASSERT_NE(f9, nullptr);
    EXPECT_EQ(f9->events[0].fingerId, 3);
    EXPECT_EQ(f9->app, std::vector<bool>{true});
    // Frame after frame as a replay asks, then backwards and at random: the same answers.
    auto eventsAt = [&](int64_t n) {
        const auto* f = log->FrameFor(n);
        // Packs the event count and the frame's own number into one value: frame 5 with two events
        // gives 2 * 100 + 5 = 205, frame 9 with one gives 109, and no frame gives -1. A
        // neighbouring frame handed back by mistake therefore shows as a wrong number.
        return f ? int(f->events.size()) * 100 + int(f->frame) : -1;
    };
    const auto expected = [](int64_t n) { return n == 5 ? 205 : n == 9 ? 109 : -1; };
    // The range starts below the first possible frame and runs past the end at 40, so both edges
    // must answer with null.
    for (int64_t n = 0; n <= 42; ++n) EXPECT_EQ(eventsAt(n), expected(n)) << n;
    for (int64_t n = 42; n >= 0; --n) EXPECT_EQ(eventsAt(n), expected(n)) << n;
    // The order mixes a step back (9 to 5), the same frame twice (9, 9) and frames that were never
    // written (4, 6, 10, 1, 8), so a remembered reading position must not change the answer.
    for (int64_t n : {9, 5, 9, 9, 4, 6, 5, 10, 1, 9, 8}) EXPECT_EQ(eventsAt(n), expected(n)) << n;
}

TEST(InputLogTest, MalformedLogsAreRefusedWithTheLine) {
    const std::string header = R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60})";
    struct Case {
        std::string text;
        std::string fragment;
    };
    // Several values are well-formed JSON and fail only by range. 9000000000000000000 still fits a
    // signed 64-bit integer, 2147483648 is one past the largest signed 32-bit one, and 1e39 is a
    // finite double but larger than any float (about 3.4e38). Frame 3 after frame 5 is refused
    // because frame numbers must rise.
    const Case cases[] = {
        {"", "empty"},
        {R"({"tessaroo":"other","version":1})", "not a Tessaroo input log"},
        {header + "\nnot json", ":2: not a JSON object"},
        {header + "\n" + R"({"e":[]})", "without \"f\""},
        {header + "\n" + R"({"f":5})" + "\n" + R"({"f":3})", "out of order"},
        {header + "\n" + R"({"f":5,"e":[{"k":"p","a":"jump","x":1,"y":1}]})", "bad input event"},
        {header + "\n" + R"({"f":5,"app":"sleep"})", "bad \"app\""},
        // Every field is checked by kind and range, and the refusal names the line and the field.
        {R"({"tessaroo":5,"version":1,"seed":1,"dev":true,"fps":60})", ":1: not a Tessaroo input log"},
        {R"({"tessaroo":"input-log","version":"1","seed":1,"dev":true,"fps":60})", ":1: field \"version\""},
        {R"({"tessaroo":"input-log","version":1,"seed":-4,"dev":true,"fps":60})",
         ":1: bad header: field \"seed\""},
        {R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":"60"})",
         ":1: bad header: field \"fps\""},
        {R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":0})",
         ":1: bad header: field \"fps\""},
        {R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":-60})",
         ":1: bad header: field \"fps\""},
        {R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":1e300})",
         ":1: bad header: field \"fps\""},
        {R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60,"rules":[1]})",
         ":1: bad header: field \"rules\""},
        {R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60,"prefs":{"HighScore":"lots"}})",
         ":1: bad header: field \"prefs.HighScore\""},
        {R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60,"prefs":{"HighScore":1e12}})",
         ":1: bad header: field \"prefs.HighScore\""},
        {header + "\n" + R"({"f":5})" + "\n" + R"({"end":9000000000000000000})", ":3: field \"end\""},
        {header + "\n" + R"({"end":-1})", ":2: field \"end\""},
        {header + "\n" + R"({"f":0})", ":2: field \"f\""},
        {header + "\n" + R"({"f":"5"})", ":2: field \"f\""},
        {header + "\n" + R"({"f":5,"e":[{"k":"g","q":["a",0,0,1]}]})", ":2: bad input event 1: field \"q\""},
        {header + "\n" +
             R"({"f":5,"e":[{"k":"p","a":"down","x":1,"y":1},{"k":"p","a":"move","x":1e39,"y":1}]})",
         ":2: bad input event 2: field \"x\""},
        {header + "\n" + R"({"f":5,"e":[{"k":"t","a":"down","id":1,"x":1,"y":-2e6}]})", "field \"y\""},
        {header + "\n" + R"({"f":5,"e":[{"k":"k","a":"down","key":""}]})", "field \"key\""},
        {header + "\n" + R"({"f":5,"e":[{"k":"k","a":"down","key":")" + std::string(200, 'q') + R"("}]})",
         "field \"key\""},
        {header + "\n" + R"({"f":5,"app":["pause",3]})", ":2: bad \"app\""},
        {header + "\n" + R"({"match":0,"seed":4})", ":2: bad match seed: field \"match\""},
        {header + "\n" + R"({"match":"3","seed":4})", ":2: bad match seed: field \"match\""},
        {header + "\n" + R"({"match":2147483648,"seed":4})", ":2: bad match seed: field \"match\""},
    };
    TempDir dir;
    // Copied into a vector because the loops below add cases built from a shared header.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // What a tournament server reads: the recording game's version and the match ticket's id.
    const std::string tournament = R"({"tessaroo":"input-log","version":1,"seed":1,"dev":false,"fps":60,)";
    const std::string badGame = ":1: bad header: field \"game\"", badId = ":1: bad header: field \"matchId\"";
    // A version is made of dot-separated groups of digits: five groups, an empty group, a
    // ten-digit group, letters and a trailing space all fail. A null is refused too, so leaving
    // the field out is the way to name no version.
    for (const char* game :
         {R"(5)", R"("")", R"("0.1.0 ")", R"("v0.1.0")", R"("0..1")", R"("0.1.")", R"(".1")",
          R"("1.2.3.4.5")", R"("1234567890.0")", R"("0.1.0-rc1")", R"(["0.1.0"])", R"(null)"})
        all.push_back({tournament + R"("game":)" + game + "}", badGame});
    // The escapes stand in raw strings, so the JSON parser decodes them: the id really holds an
    // accented letter or a newline when it is checked.
    for (std::string id : {R"(7)", R"("")", R"("a b")", R"("../x")", R"("id;rm")", R"("caf\u00e9")",
                           R"("a\nb")", R"(null)", R"({"id":"a"})"})
        all.push_back({tournament + R"("matchId":)" + id + "}", badId});
    // One character more than the limit; an id of exactly MaxMatchId characters is accepted in the
    // test of the version and match id below.
    all.push_back(
        {tournament + R"("matchId":")" + std::string(InputLog::MaxMatchId + 1, 'a') + R"("})", badId});
    // A development run is no tournament match.
    all.push_back(
        {R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60,"matchId":"m1"})", badId});
    for (const Case& c : all) {
        auto file = dir.Path() / "bad.jsonl";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load reads it. Opening it again for the next case empties it first.
        std::ofstream(file) << c.text;
        std::string error;
        EXPECT_FALSE(InputLog::Load(file, error)) << c.text;
        // Only a fragment is looked for, since the full message also holds the path of the
        // temporary folder.
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

// Each match's seed, and its number where that is not its place in the run, read back in order.
TEST(InputLogTest, MatchSeedsAndNumbersReadBackInOrder) {
    TempDir dir;
    const auto file = dir.Path() / "log.jsonl";
    {
        InputLog log;
        ASSERT_TRUE(log.OpenForWriting(file, {}));
        // The second argument is the match's number; the next call leaves it out, and the third
        // uses the largest one allowed.
        log.RecordMatchSeed(11, 40);
        log.RecordMatchSeed(12);
        log.RecordMatchSeed(13, InputLog::MaxMatchNumber);
        log.Finish(3);
    }
    std::string error;
    auto log = InputLog::Load(file, error);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(log->MatchSeeds(), (std::vector<uint64_t>{11, 12, 13}));
    // A match recorded without a number reads back as 0, so this list stays in step with
    // MatchSeeds: index 1 is seed 12 in one and number 0 in the other.
    EXPECT_EQ(log->MatchNumbers(), (std::vector<int64_t>{40, 0, InputLog::MaxMatchNumber}));
    // Counts the seeds recorded, whatever their numbers: three, although the first is numbered 40.
    EXPECT_EQ(log->RecordedMatches(), std::optional<size_t>(3));
}

// What a log may hold is bounded before it is held: a line longer than any writer writes, or a frame
// with more events than any device delivers in one, is refused without reading it whole, by either reader.
TEST(InputLogTest, LinesAndFramesBeyondTheLimitsAreRefused) {
    const std::string header = R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60})";
    const InputEvent move{InputEvent::Kind::Pointer, InputAction::Move, 0, {540.25f, 960}, "", {}};
    // The same event is repeated, so only the count differs between the two frame cases. A frame
    // at the limit must also fit in MaxLineBytes, as it has to load.
    auto frameWith = [&](size_t events) {
        return InputLog::FrameLine(5, std::vector<InputEvent>(events, move), {});
    };
    // A frame line padded with spaces (valid JSON, not the writer's form) to exactly `bytes`.
    auto paddedTo = [](size_t bytes) {
        const std::string head = R"({"f":5,)", tail = R"("e":[]})";
        // The subtraction is unsigned, so bytes must be at least the 14 characters of head and
        // tail together. paddedTo(20) would put 6 spaces between them.
        return head + std::string(bytes - head.size() - tail.size(), ' ') + tail;
    };
    struct Case {
        const char* name;
        std::string line;
        const char* refusal;  // null: read
    };
    // Each limit is tried at its exact value, which must load, and one beyond it, which must not.
    // This pins down on which side the limit itself falls.
    const Case cases[] = {
        {"a line at the limit", paddedTo(LogLimits::MaxLineBytes), nullptr},
        {"a line past the limit", paddedTo(LogLimits::MaxLineBytes + 1), ":2: line longer than"},
        {"a line far past it", paddedTo(4 * LogLimits::MaxLineBytes), ":2: line longer than"},
        {"a frame at the limit", frameWith(LogLimits::MaxEventsPerFrame), nullptr},
        {"a frame past the limit", frameWith(LogLimits::MaxEventsPerFrame + 1), ":2: more than"},
    };
    for (const Case& c : cases)
        for (bool fast : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fast ? ", fast reader" : ", JSON reader"));
            // Frame 9 and the end line follow the line under test, so an accepted case also shows
            // that reading goes on correctly after a very long line.
            std::istringstream in(header + "\n" + c.line + "\n" + R"({"f":9})" + "\n" + R"({"end":12})" +
                                  "\n");
            std::string error;
            auto log = InputLog::Parse(in, "big.jsonl", error, fast);
            if (!c.refusal) {
                ASSERT_TRUE(log) << error;
                EXPECT_EQ(log->LastFrame(), 12);
                EXPECT_NE(log->FrameFor(9), nullptr);
            } else {
                EXPECT_FALSE(log);
                // The name passed to Parse opens the message, directly followed by the line
                // number.
                EXPECT_NE(error.find(std::string("big.jsonl") + c.refusal), std::string::npos) << error;
                // The message must not quote the oversized line it refuses.
                EXPECT_LT(error.size(), 200u) << "one short line";
            }
        }
}

// The header names the game that recorded the log and the tournament ticket it played; logs from
// before either was written read as naming neither.
TEST(InputLogTest, TheGameVersionAndMatchIdReadBackAndOldLogsHaveNeither) {
    TempDir dir;
    struct Case {
        // An empty optional means that the field is not named in the header, and it must come back
        // empty, not as an empty string.
        std::optional<std::string> game, matchId;
    };
    // Includes a version of one group and one of four, an id at exactly MaxMatchId characters, and
    // each field without the other.
    const Case cases[] = {
        {"0.1.0", "T-2024_0001"}, {"12", std::string(InputLog::MaxMatchId, 'Z')},
        {"1.2.3.4", "azAZ09_-"},  {std::nullopt, "x"},
        {"0.1.0", std::nullopt},  {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // All rounds use the same path, so OpenForWriting has to start the file over; with the
        // former header still on top, the next round would read the wrong values.
        const auto file = dir.Path() / "log.jsonl";
        {
            InputLog log;
            // The default header has dev set to false, which these cases need: a matchId together
            // with dev is refused on loading.
            InputLog::Header h;
            h.game = c.game;
            h.matchId = c.matchId;
            ASSERT_TRUE(log.OpenForWriting(file, h));
            log.Finish(3);
        }
        std::string error;
        auto back = InputLog::Load(file, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->GetHeader().game, c.game);
        EXPECT_EQ(back->GetHeader().matchId, c.matchId);
    }
    // Written out by hand, not through InputLog, so the header stays without the two fields
    // whatever the writer does today.
    std::istringstream old(R"({"tessaroo":"input-log","version":1,"seed":1,"dev":false,"fps":60})"
                           "\n{\"end\":3}\n");
    std::string error;
    auto back = InputLog::Parse(old, "old", error);
    ASSERT_TRUE(back) << error;
    EXPECT_FALSE(back->GetHeader().game);
    EXPECT_FALSE(back->GetHeader().matchId);
}

// A key counts as held from its press until its release, and a log with more than MaxHeldKeys held
// at once is refused. The number of presses alone does not matter: 500 keys pass when each is
// released.
TEST(InputLogTest, KeysHeldDownWithoutARelease) {
    const std::string header = R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60})";
    // Builds frame 3 with count differently named keys. With release set, each press is followed
    // at once by its own release: keys(2, true) gives k0 down, k0 up, k1 down, k1 up, so no more
    // than one key is held at a time.
    auto keys = [](int count, bool release) {
        std::string events;
        for (int i = 0; i < count; ++i) {
            const std::string name = "\"key\":\"k" + std::to_string(i) + "\"";
            events += std::string(events.empty() ? "" : ",") + R"({"k":"k","a":"down",)" + name + "}";
            if (release) events += R"(,{"k":"k","a":"up",)" + name + "}";
        }
        return R"({"f":3,"e":[)" + events + "]}";
    };
    struct Case {
        int keys;
        bool released;
        bool loads;
    };
    // Exactly at the limit, one above it, and far above it in presses but with each key released.
    const Case cases[] = {{int(InputLog::MaxHeldKeys), false, true},
                          {int(InputLog::MaxHeldKeys) + 1, false, false},
                          {500, true, true}};
    TempDir dir;
    for (const Case& c : cases) {
        auto file = dir.Path() / "keys.jsonl";
        // There is no end line here, and the cases that should load still do: Load accepts a log
        // that stops after a frame.
        std::ofstream(file) << header << "\n" << keys(c.keys, c.released) << "\n";
        std::string error;
        EXPECT_EQ(InputLog::Load(file, error).has_value(), c.loads) << c.keys << " " << error;
        if (!c.loads) {
            // The limit is spelled out as 16 in this text, so changing MaxHeldKeys means changing
            // it here too.
            EXPECT_NE(error.find(":2: more than 16 keys held"), std::string::npos) << error;
        }
    }
}

// Several pauses and resumes between two frames are all kept, in order; one stays a plain name, so
// logs written before lists existed read the same.
TEST(InputLogTest, EveryApplicationPauseAndResumeIsKeptInOrder) {
    TempDir dir;
    auto file = dir.Path() / "app.jsonl";
    {
        InputLog log;
        ASSERT_TRUE(log.OpenForWriting(file, {}));
        // True is a pause and false a resume. A frame without input events still gets a line when
        // the application state changed.
        log.RecordFrame(4, {}, {true, false});
        log.RecordFrame(7, {}, {true});
        log.RecordFrame(9, {}, {false, true, false});
        log.Finish(12);
    }
    std::ifstream in(file);
    std::string header, first, second;
    // The header takes the first line, so the frames begin with the second getline.
    std::getline(in, header);
    std::getline(in, first);
    std::getline(in, second);
    // The exact text is compared because the form matters: an array for several changes, a plain
    // string for a single one, and the keys in alphabetical order.
    EXPECT_EQ(first, R"({"app":["pause","resume"],"f":4})");
    EXPECT_EQ(second, R"({"app":"pause","f":7})");
    std::string error;
    auto log = InputLog::Load(file, error);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(log->FrameFor(4)->app, (std::vector<bool>{true, false}));
    EXPECT_EQ(log->FrameFor(7)->app, (std::vector<bool>{true}));
    // A frame may begin with a resume; the list is kept as given and not forced into pairs.
    EXPECT_EQ(log->FrameFor(9)->app, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace tess::test

namespace tess::test {
namespace {

// A frame line as nlohmann::json writes it: the form every log recorded so far has, which the
// hand-written lines must match byte for byte.
std::string JsonFrameLine(int64_t frame, const std::vector<InputEvent>& events,
                          const std::vector<bool>& app) {
    // A frame without events and changes has no line at all, as with InputLog::FrameLine.
    if (events.empty() && app.empty()) return {};
    // The order in which fields are added does not matter: nlohmann::json keeps object keys
    // sorted, so the dump has app, then e, then f.
    nlohmann::json line = {{"f", frame}};
    if (!events.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const InputEvent& e : events) list.push_back(InputLog::ToJson(e));
        line["e"] = std::move(list);
    }
    auto name = [](bool paused) { return paused ? "pause" : "resume"; };
    // A single change is a bare string and only two or more become an array; writing a one-element
    // array here would make the comparison fail.
    if (app.size() == 1) {
        line["app"] = name(app.front());
    } else if (!app.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (bool paused : app) list.push_back(name(paused));
        line["app"] = std::move(list);
    }
    // Without an indent argument dump puts everything on one line with no spaces, which is the
    // form a log line needs.
    return line.dump();
}

InputEvent Pointer(InputAction a, float x, float y) {
    InputEvent e;
    e.kind = InputEvent::Kind::Pointer;
    e.action = a;
    e.position = {x, y};
    return e;
}

// Runs every list of events with every list of pauses and each of three frame numbers, and
// compares both ways of writing a line with the text from JsonFrameLine.
TEST(InputLogTest, FrameLinesAreWrittenExactlyAsJsonWritesThem) {
    const float inf = std::numeric_limits<float>::infinity();
    // Values where number formatting tends to differ: negative zero, whole numbers, fractions
    // without an exact decimal form, very large and very small exponents, and the smallest
    // positive float, 1.4e-45. JSON has no NaN or infinity, and nlohmann::json dumps them as null.
    const float odd[] = {
        0.0f,        -0.0f, 1.0f,  540.0f,  374.625f,  0.1f,
        1.0f / 3.0f, -2.5f, 1e-7f, 1e-5f,   123456.8f, 1e15f,
        1e16f,       1e30f, -1e6f, 3.4e38f, 1.4e-45f,  std::numeric_limits<float>::quiet_NaN(),
        inf,         -inf};
    std::vector<std::vector<InputEvent>> frames;
    // Using v for x and -v for y tries each magnitude with both signs.
    for (float v : odd) frames.push_back({Pointer(InputAction::Move, v, -v)});
    InputEvent touch = Pointer(InputAction::Down, 12.25f, 1900.0f);
    touch.kind = InputEvent::Kind::Touch;
    touch.fingerId = 2147483647;
    InputEvent gyro;
    gyro.kind = InputEvent::Kind::Gyro;
    gyro.attitude = {0.1f, -0.70710677f, 0.0f, 1.0f};
    // Three kinds in one frame bring in the commas between events and the different set of fields
    // each kind writes.
    frames.push_back({touch, gyro, Pointer(InputAction::Up, 1.5f, 2.0f)});
    // A quote and a backslash must be escaped. The two-byte UTF-8 letter and 0x7f are left as they
    // are by a default dump, since JSON asks for escapes only for control characters below 0x20.
    for (const char* key : {"u", "escape", "left shift", "\"", "a\\b", "\xc3\xa9", "\x7f", "}"}) {
        InputEvent k;
        k.kind = InputEvent::Kind::Key;
        k.action = InputAction::Down;
        k.key = key;
        frames.push_back({k});
    }
    const std::vector<std::vector<bool>> apps = {{}, {true}, {false}, {true, false}, {false, true, false}};
    // One string serves all calls, as a caller saving allocations would use it. AppendFrameLine
    // adds to the end, so it has to be cleared before each call.
    std::string reused;
    for (const auto& app : apps)
        for (const auto& events : frames)
            for (int64_t frame : {int64_t(1), int64_t(65), LogLimits::MaxFrames}) {
                const std::string expected = JsonFrameLine(frame, events, app);
                EXPECT_EQ(InputLog::FrameLine(frame, events, app), expected);
                reused.clear();
                InputLog::AppendFrameLine(reused, frame, events, app);
                EXPECT_EQ(reused, expected);
            }
    // An empty result means that there is no line to write; a caller must not follow it with a
    // newline, or the log would hold an empty line.
    EXPECT_EQ(InputLog::FrameLine(4, {}, {}), "");
    EXPECT_EQ(InputLog::FrameLine(4, {}, {true}), JsonFrameLine(4, {}, {true}));
}

// An in-memory log past the room it takes up front still holds every line, and reads back.
TEST(InputLogTest, AnInMemoryLogPastItsFirstChunkKeepsEveryLine) {
    InputLog log;
    log.OpenInMemory({});
    // The default header spelled out: the expected text is built apart from the log's own writer.
    // 60.0 is given as a floating value because nlohmann::json would dump the integer 60 without
    // the ".0". The optional fields game, matchId and rules do not appear when unset.
    std::string expected = nlohmann::json({{"dev", false},
                                           {"fps", 60.0},
                                           {"prefs", nlohmann::json::object()},
                                           {"seed", 1},
                                           {"tessaroo", "input-log"},
                                           {"version", 1}})
                               .dump() +
                           "\n";
    const int64_t frames = 40000;  // well past the first chunk
    for (int64_t f = 1; f <= frames; ++f) {
        // x runs from 0.5 to 1079.5 and starts again, so neighbouring lines differ and a lost or
        // doubled one shows up. The halves are exact in binary.
        const std::vector<InputEvent> events = {Pointer(InputAction::Move, float(f % 1080) + 0.5f, 900.0f)};
        log.RecordFrame(f, events, {});
        expected += JsonFrameLine(f, events, {}) + "\n";
    }
    expected += InputLog::EndLine(frames) + "\n";
    const std::string snapshot = log.Snapshot(frames);
    // The sizes are compared first and the texts through EXPECT_TRUE, because EXPECT_EQ on strings
    // of about two megabytes would print both of them on a failure.
    ASSERT_EQ(snapshot.size(), expected.size());
    EXPECT_TRUE(snapshot == expected);
    std::istringstream in(snapshot);
    std::string error;
    auto back = InputLog::Parse(in, "memory", error);
    ASSERT_TRUE(back) << error;
    ASSERT_NE(back->FrameFor(frames), nullptr);
    // 40000 % 1080 is 40, so the last frame must come back with x = 40.5.
    EXPECT_FLOAT_EQ(back->FrameFor(frames)->events.at(0).position.x, float(frames % 1080) + 0.5f);
}

// Both readers of a log, fast and general, as one comparable text: the error, or every value read
// (floats by their bits).
std::string ReadBoth(const std::string& text, bool fast) {
    std::istringstream in(text);
    std::string error;
    auto log = InputLog::Parse(in, "t", error, fast);
    if (!log) return "error " + error;
    std::ostringstream out;
    // Comparing bits tells 0.0 from -0.0, which compare equal as floats. Copying with memcpy is
    // the defined way to reach them.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (int64_t n = 1; n <= log->LastFrame(); ++n) {
        const InputLog::Frame* f = log->FrameFor(n);
        if (!f) continue;
        out << "f" << f->frame << " app";
        for (bool a : f->app) out << a;
        // All fields are printed whatever the kind, so a value that one reader leaves in an unused
        // field and the other does not will show as a difference.
        for (const InputEvent& e : f->events)
            out << " [" << int(e.kind) << int(e.action) << " " << e.fingerId << " " << bits(e.position.x)
                << " " << bits(e.position.y) << " " << e.key << " " << bits(e.attitude.x) << " "
                << bits(e.attitude.y) << " " << bits(e.attitude.z) << " " << bits(e.attitude.w) << "]";
        out << "\n";
    }
    out << "end " << log->LastFrame();
    return out.str();
}

// The fast reader of frame lines reads exactly what the general JSON reader reads, and refuses
// nothing differently: each line is read both ways as the third line of a log (after a frame 1).
TEST(InputLogTest, TheFastFrameReaderAgreesWithTheJsonReader) {
    const std::string header = R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60})";
    struct Case {
        std::string line;
        int fast;  // read by the fast reader (the writer's own form with valid fields); -1: either
    };
    // As a whole number, forty nines is far outside the coordinate range; behind "0." it is only a
    // long fraction that rounds to 1 and is read.
    const std::string big(40, '9');
    // A 0 does not mean that the line is invalid, only that the fast reader hands it on: an extra
    // space, a trailing \r or an escaped quote is fine for the general reader. Nor does a 1 mean
    // that the log loads: "f":1 has a perfect form, but Parse refuses it as it does not come after
    // frame 1.
    const Case cases[] = {
        {R"({"e":[{"a":"move","k":"p","x":876.0,"y":1022.0}],"f":8124})", 1},
        {R"({"e":[{"a":"down","k":"p","x":-0.0,"y":0.1}],"f":2})", 1},
        {R"({"e":[{"a":"up","k":"p","x":1e3,"y":1.5E-7}],"f":2})", 1},
        {R"({"e":[{"a":"up","k":"p","x":-0,"y":12}],"f":2})", 1},  // "-0" is the whole number 0
        {R"({"e":[{"a":"up","k":"p","x":1000000,"y":-1000000.0}],"f":2})", 1},
        {R"({"e":[{"a":"up","k":"p","x":1000000.0000001,"y":0}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":1e400,"y":0}],"f":2})", 0},
        // Underflow to zero: left to the general reader where the library's from_chars reports it.
        {R"({"e":[{"a":"up","k":"p","x":1e-400,"y":4.9406564584124654e-324}],"f":2})", -1},
        {R"({"e":[{"a":"up","k":"p","x":)" + big + R"(,"y":0}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":0.)" + big + R"(,"y":0}],"f":2})", 1},
        {R"({"e":[{"a":"up","k":"p","x":01,"y":0}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":1.,"y":0}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":.5,"y":0}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":+5,"y":0}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":1e,"y":0}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":NaN,"y":0}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":"5","y":0}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":null,"y":0}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","y":5,"x":3}],"f":2})", 0},
        {R"({ "e":[{"a":"up","k":"p","x":5,"y":3}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":2} )", 0},
        {"{\"e\":[{\"a\":\"up\",\"k\":\"p\",\"x\":5,\"y\":3}],\"f\":2}\r", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":2}x)", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":2}})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"x":6,"y":3}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":2,"f":3})", 0},
        {R"({"e":[{"a":"up","a":"down","k":"p","x":5,"y":3}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3,"z":1}],"f":2})", 0},
        {R"({"e":[{"a":"jump","k":"p","x":5,"y":3}],"f":2})", 0},
        {R"({"e":[{"a":"\u0075p","k":"p","x":5,"y":3}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"q","x":5,"y":3}],"f":2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":1})", 1},  // not after frame 1
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":0})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":02})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":2.0})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":-2})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":10000000})", 1},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":10000001})", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}],"f":)" + big + "}", 0},
        {R"({"e":[{"a":"up","k":"p","x":5,"y":3}]})", 0},
        {R"({"e":[],"f":2})", 0},
        {R"({"e":{},"f":2})", 0},
        {R"({"f":2})", 1},
        {R"({"e":[{"a":"down","id":3,"k":"t","x":1.25,"y":2}],"f":2})", 1},
        {R"({"e":[{"a":"down","id":2147483647,"k":"t","x":1,"y":2}],"f":2})", 1},
        {R"({"e":[{"a":"down","id":2147483648,"k":"t","x":1,"y":2}],"f":2})", 0},
        {R"({"e":[{"a":"down","id":-1,"k":"t","x":1,"y":2}],"f":2})", 0},
        {R"({"e":[{"a":"down","id":1.0,"k":"t","x":1,"y":2}],"f":2})", 0},
        {R"({"e":[{"a":"down","id":1e0,"k":"t","x":1,"y":2}],"f":2})", 0},
        {R"({"e":[{"a":"down","k":"k","key":"escape"},{"a":"up","k":"k","key":"escape"}],"f":2})", 1},
        {R"({"e":[{"a":"move","k":"k","key":"escape"}],"f":2})", 0},
        {R"({"e":[{"a":"down","k":"k","key":""}],"f":2})", 0},
        {R"({"e":[{"a":"down","k":"k","key":")" + std::string(33, 'q') + R"("}],"f":2})", 0},
        {R"({"e":[{"a":"down","k":"k","key":")" + std::string(32, 'q') + R"("}],"f":2})", 1},
        {R"({"e":[{"a":"down","k":"k","key":"a\"b"}],"f":2})", 0},
        {R"({"e":[{"a":"down","k":"k","key":"a\u0001"}],"f":2})", 0},
        {"{\"e\":[{\"a\":\"down\",\"k\":\"k\",\"key\":\"\xc3\xa9\"}],\"f\":2}", 0},
        {"{\"e\":[{\"a\":\"down\",\"k\":\"k\",\"key\":\"\xff\"}],\"f\":2}", 0},
        {R"({"e":[{"a":"down","k":"k","key":5}],"f":2})", 0},
        {R"({"e":[{"k":"g","q":[0.1,-0.2,0.3,0.9]}],"f":2})", 1},
        {R"({"e":[{"k":"g","q":[1000,-1000.0,0,1]}],"f":2})", 1},
        {R"({"e":[{"k":"g","q":[1000.5,0,0,1]}],"f":2})", 0},
        {R"({"e":[{"k":"g","q":[0,0,1]}],"f":2})", 0},
        {R"({"e":[{"k":"g","q":[0,0,0,1,2]}],"f":2})", 0},
        {R"({"e":[{"k":"g","q":[0,"0",0,1]}],"f":2})", 0},
        {R"({"app":"pause","e":[{"a":"up","k":"p","x":5,"y":3}],"f":2})", 1},
        {R"({"app":"resume","f":2})", 1},
        {R"({"app":["pause","resume","pause"],"f":2})", 1},
        {R"({"app":[],"f":2})", 0},
        {R"({"app":"stop","f":2})", 0},
        {R"({"app":["pause",3],"f":2})", 0},
        {R"({"app":[)" +
             [] {
                 // Builds 65 pauses separated by commas, more than the fast reader takes for one
                 // frame.
                 std::string list;
                 for (int i = 0; i < 65; ++i) list += i ? ",\"pause\"" : "\"pause\"";
                 return list;
             }() +
             R"(],"f":2})",
         0},
        {R"({"f":2,"app":"pause"})", 0},
        {R"({"seed":5})", 0},
        {R"({"end":5})", 0},
        {R"({"f":2)", 0},
        {R"([1,2])", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        InputLog::Frame frame;
        const bool fast = InputLog::ReadFrameLine(c.line, frame);
        // With -1 the outcome depends on the standard library, so only the agreement checked below
        // counts.
        if (c.fast >= 0) {
            EXPECT_EQ(fast, c.fast == 1) << c.line;
        }
        // The line is placed in a full log so that the checks across lines, such as rising frame
        // numbers, take part. For a line that the fast reader hands on, both calls must still end
        // in the same values or the same error.
        const std::string text = header + "\n{\"f\":1}\n" + c.line + "\n{\"end\":20000}\n";
        EXPECT_EQ(ReadBoth(text, true), ReadBoth(text, false)) << c.line;
    }
}

// Decimals of every length the fast reader takes itself (up to 15 digits) and just beyond (left to
// the library), with the point anywhere, signs and zeros: the same floats as the JSON reader's.
TEST(InputLogTest, DecimalCoordinatesReadFastToTheSameBits) {
    const std::string header = R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60})";
    std::string text = header + "\n";
    uint32_t state = 777;
    // A small generator with a fixed start, so a failing case comes back on the next run of the
    // same build. The multiplication is meant to wrap round at 32 bits, which is well defined for
    // unsigned values.
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    // Returns a number with at most maxWhole digits before the point, which keeps it in range:
    // four digits stay below 10000 for a coordinate, and three stay below the 1000 that a gyro
    // value may reach.
    auto decimal = [&](int maxWhole) {
        const int digits = 1 + int(next() % 17);  // 1 ... 17
        // When whole equals digits the loop never reaches the point, so plain integers without a
        // fraction occur too.
        const int whole = 1 + int(next() % uint32_t(std::min(digits, maxWhole)));
        std::string s = next() % 3 == 0 ? "-" : "";
        for (int i = 0; i < digits; ++i) {
            if (i == whole) s += '.';
            // Leading zeros only as a lone whole digit, as JSON has it.
            const char d = char('0' + next() % 10);
            // Digits 0, 4, 2 with two or more whole digits start with 7 instead, giving 74.2 and
            // not 04.2, which JSON forbids. With a single whole digit the zero stays, as in 0.42.
            s += i == 0 && whole > 1 && d == '0' ? '7' : d;
        }
        return s;
    };
    // Chosen round the 15-digit border: 123.456789012345 has exactly 15 digits, -4.000000000000001
    // has 16.
    const std::string fixed[] = {
        "0.1",    "-0.0",    "0.0000000000001",  "999.999999999999",   "0.30000000000000004",
        "1079.5", "1919.99", "123.456789012345", "-4.000000000000001", "3.1415926535897"};
    // Shared by both loops, since frame numbers must keep rising through the whole log.
    int64_t frame = 1;
    for (const std::string& x : fixed)
        text +=
            R"({"e":[{"a":"move","k":"p","x":)" + x + R"(,"y":1}],"f":)" + std::to_string(frame++) + "}\n";
    for (int i = 0; i < 4000; ++i) {
        const std::string line = R"({"e":[{"a":"move","k":"p","x":)" + decimal(4) + R"(,"y":)" + decimal(4) +
                                 R"(},{"k":"g","q":[)" + decimal(3) + "," + decimal(3) + ",0," + decimal(1) +
                                 R"(]}],"f":)" + std::to_string(frame++) + "}";
        InputLog::Frame f;
        // Numbers of 16 and 17 digits must be accepted here too: handing digits to the library is
        // still part of the fast reader and no reason to give up the line.
        ASSERT_TRUE(InputLog::ReadFrameLine(line, f)) << line;
        text += line + "\n";
    }
    // The counter already stands one past the last line written: 10 fixed and 4000 random frames
    // leave it at 4011, a valid end after frame 4010.
    text += InputLog::EndLine(frame) + "\n";
    EXPECT_EQ(ReadBoth(text, true), ReadBoth(text, false));
}

// Every line the writer makes is read by the fast reader, to the same values the JSON reader gets,
// over float coordinates of every magnitude and sign (shortest round-trip forms, exponents included).
TEST(InputLogTest, WrittenFrameLinesReadFastToTheSameBits) {
    const std::string header = R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60})";
    std::string text = header + "\n";
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    // Draws bit patterns, not values from a range, so tiny numbers and denormals come up as often
    // as their share of patterns. NaN, infinity and values over the limit are drawn again; more
    // than half of all patterns pass, so the loop ends quickly.
    auto anyFloat = [&](float limit) {
        for (;;) {
            const uint32_t u = next();
            float f;
            std::memcpy(&f, &u, sizeof f);
            if (std::isfinite(f) && std::fabs(f) <= limit) return f;
        }
    };
    std::vector<InputEvent> written;
    for (int64_t n = 1; n <= 3000; ++n) {
        std::vector<InputEvent> events;
        InputEvent e;
        // The test for 3 comes first, so n = 21 gets kind 1 and not 3. Kind 1 occurs only where n
        // % 3 is 0, so it always goes with action 0.
        e.kind = InputEvent::Kind(n % 3 == 0 ? 1 : n % 7 == 0 ? 3 : 0);
        e.action = InputAction(n % 3);
        e.position = {anyFloat(InputLog::MaxCoordinate), anyFloat(InputLog::MaxCoordinate)};
        e.fingerId = int(n % 5);
        if (e.kind == InputEvent::Kind::Gyro) e.attitude = {anyFloat(1e3f), anyFloat(1e3f), -0.0f, 1e-30f};
        // Every 13th event is turned into a key: 39 becomes Down of "k9". The action is replaced
        // too, because the fast reader does not take a key with "move".
        if (n % 13 == 0) {
            e.kind = InputEvent::Kind::Key;
            e.action = n % 2 ? InputAction::Down : InputAction::Up;
            // Odd n press k1, k3, k5, k7 and k9, and even n release names with even digits. No
            // press is ever released, but at most five different keys stay held, below
            // MaxHeldKeys; naming keys by n itself would break that limit.
            e.key = "k" + std::to_string(n % 10);
        }
        events.push_back(e);
        // The list always has one entry, a pause when n divides by 11 and a resume otherwise, so
        // each line also carries an app field.
        const std::string line = InputLog::FrameLine(n, events, {n % 11 == 0});
        InputLog::Frame frame;
        ASSERT_TRUE(InputLog::ReadFrameLine(line, frame)) << line;
        text += line + "\n";
        // Frames start at 1 and the vector at 0, so frame n is found at index n - 1 below.
        written.push_back(e);
    }
    text += InputLog::EndLine(3000) + "\n";
    EXPECT_EQ(ReadBoth(text, true), ReadBoth(text, false));
    // And the log, kept packed, hands each frame back as written.
    std::istringstream in(text);
    std::string error;
    auto log = InputLog::Parse(in, "t", error);
    ASSERT_TRUE(log) << error;
    for (int64_t n = 1; n <= 3000; ++n) {
        const InputLog::Frame* f = log->FrameFor(n);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->events.size(), 1u);
        const InputEvent& got = f->events[0];
        const InputEvent& want = written[size_t(n - 1)];
        EXPECT_EQ(got.kind, want.kind);
        if (want.kind != InputEvent::Kind::Gyro) {  // a gyro has no action
            EXPECT_EQ(got.action, want.action);
        }
        if (want.kind == InputEvent::Kind::Key) {
            EXPECT_EQ(got.key, want.key);
        } else if (want.kind == InputEvent::Kind::Gyro) {
            // Comparing memory and not values makes the -0.0 in the attitude count: it must come
            // back with its sign.
            EXPECT_EQ(std::memcmp(&got.attitude, &want.attitude, sizeof want.attitude), 0) << n;
        } else {
            EXPECT_EQ(std::memcmp(&got.position, &want.position, sizeof want.position), 0) << n;
            // Each event was given a finger id of n % 5, but only a touch writes it; a pointer
            // must come back with 0.
            EXPECT_EQ(got.fingerId, want.kind == InputEvent::Kind::Touch ? want.fingerId : 0);
        }
        EXPECT_EQ(f->app, std::vector<bool>{n % 11 == 0});
    }
}

}  // namespace
}  // namespace tess::test
