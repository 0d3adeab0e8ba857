/*
 * Writes an input log to a temporary folder and reads it back, then feeds the loader texts it must
 * turn down. The first test records a few frames, ends the log with a frame number and checks
 * header, events and pause state through a second log object loaded from the same file. The second
 * test expects each bad text to fail with an error that names what was wrong.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "GameClient.h"
#include "app/InputLog.h"

namespace tess::test {
namespace {

TEST(InputLogTest, RecordedEventsReadBackFrameByFrame) {
    TempDir dir;
    auto file = dir.Path() / "log.jsonl";
    {
        InputLog log;
        InputLog::Header h;
        // A seed above 2^32, so a loader that cut it to 32 bits would be caught.
        h.seed = 123456789012345ULL;
        h.dev = true;
        h.fps = 30;
        h.prefs["HighScore"] = 250;
        ASSERT_TRUE(log.OpenForWriting(file, h));
        InputEvent down{InputEvent::Kind::Pointer, InputAction::Down, 0, {10.5f, 20}, "", {}};
        InputEvent key{InputEvent::Kind::Key, InputAction::Up, 0, {}, "escape", {}};
        InputEvent touch{InputEvent::Kind::Touch, InputAction::Move, 3, {1, 2}, "", {}};
        log.RecordFrame(5, {down, key}, std::nullopt);
        log.RecordFrame(6, {}, std::nullopt);  // nothing happened: no line
        log.RecordFrame(9, {touch}, true);
        log.Finish(40);
    }
    std::string error;
    auto log = InputLog::Load(file, error);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(log->GetHeader().seed, 123456789012345ULL);
    EXPECT_TRUE(log->GetHeader().dev);
    EXPECT_EQ(log->GetHeader().fps, 30);
    EXPECT_EQ(log->GetHeader().prefs.at("HighScore"), 250);
    // The 40 comes from Finish; the last frame with a line of its own is 9.
    EXPECT_EQ(log->LastFrame(), 40);
    EXPECT_EQ(log->FrameFor(6), nullptr);
    const auto* f5 = log->FrameFor(5);
    ASSERT_NE(f5, nullptr);
    ASSERT_EQ(f5->events.size(), 2u);
    EXPECT_EQ(f5->events[0].position, Vec2(10.5f, 20));
    EXPECT_EQ(f5->events[1].key, "escape");
    EXPECT_FALSE(f5->appPaused);
    const auto* f9 = log->FrameFor(9);
    ASSERT_NE(f9, nullptr);
    EXPECT_EQ(f9->events[0].fingerId, 3);
    // Compared as an optional, because a bare truth test would also pass for a recorded false.
    EXPECT_EQ(f9->appPaused, std::optional<bool>(true));
}

TEST(InputLogTest, MalformedLogsAreRefusedWithTheLine) {
    const std::string header = R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60})";
    struct Case {
        std::string text;
        std::string fragment;
    };
    const Case cases[] = {
        {"", "empty"},
        {R"({"tessaroo":"other","version":1})", "not a Tessaroo input log"},
        {header + "\nnot json", ":2: not a JSON object"},
        {header + "\n" + R"({"e":[]})", "without \"f\""},
        {header + "\n" + R"({"f":5})" + "\n" + R"({"f":3})", "out of order"},
        {header + "\n" + R"({"f":5,"e":[{"k":"p","a":"jump","x":1,"y":1}]})", "bad input event"},
        {header + "\n" + R"({"f":5,"app":"sleep"})", "bad \"app\""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        auto file = dir.Path() / "bad.jsonl";
        std::ofstream(file) << c.text;
        std::string error;
        EXPECT_FALSE(InputLog::Load(file, error)) << c.text;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tess::test
