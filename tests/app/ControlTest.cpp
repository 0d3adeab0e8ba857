/*
 * Drives ControlServer with JSON command lines against a headless Game, then checks both the JSON
 * answers and the engine state behind them. Most tests hand lines to Handle one at a time; one
 * feeds a whole session through Serve, and one runs the real binary over a pipe. Pointer, key and
 * text commands are queued, and take effect only when a later step command runs a frame, so the
 * order of input and step lines matters throughout. The engine's frame count shows whether a line
 * ran anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ControlServer.h"
#include "app/Game.h"
#include "platform/core/Engine.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "replay/InputLog.h"
#include "replay/LogLimits.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

class ControlTest : public ::testing::Test {
protected:
    // Must stay above dir, whose initialiser reads it. Being declared first, it is also destroyed
    // last, after the game and the server.
    TempFolder folder;
    fs::path dir = folder.Path();
    std::unique_ptr<Game> game;
    std::unique_ptr<ControlServer> server;

    void SetUp() override {
        Options o;
        o.headless = o.control = o.dev = true;
        o.seed = 7;
        o.dataDir = dir.string();
        game = std::make_unique<Game>(o);
        // Loading directly runs no frame, so the count is still 0 when a test starts and "step 3"
        // lands on frame 3.
        game->GetEngine().LoadSceneNow(10);  // the showcase
        server = std::make_unique<ControlServer>(*game);
    }
    // Reverse order of SetUp: the server was built on *game and must not outlive it.
    void TearDown() override {
        server.reset();
        game.reset();
    }

    // The quit flag is dropped, so a test that cares whether the session should end cannot use
    // this helper.
    nlohmann::json Send(const std::string& line) {
        bool quit = false;
        return server->Handle(line, quit);
    }
};

TEST_F(ControlTest, PressAndReleaseOnAReportedButtonCentreClicksIt) {
    Send(R"({"cmd":"step","frames":3})");
    nlohmann::json state = Send(R"({"cmd":"state"})");
    ASSERT_TRUE(state["ok"]);
    EXPECT_EQ(state["scene"], "Showcase");
    EXPECT_EQ(state["frame"], 3);
    EXPECT_DOUBLE_EQ(state["pixelsPerUnit"].get<double>(), 192.0);
    nlohmann::json play;
    // play stays null when no button has that name, which the assertion after the loop catches
    // before its coordinates are used.
    for (auto& b : state["buttons"])
        if (b["name"] == "play") play = b;
    ASSERT_FALSE(play.is_null());
    EXPECT_TRUE(play["visible"]);

    // The tail of a pointer command, closing the brace its head leaves open: x 540 and y 960 give
    // ,"x":540,"y":960}. The numbers come from the state answer, so this also checks that reported
    // positions can be sent back as they are.
    std::string at = ",\"x\":" + play["x"].dump() + ",\"y\":" + play["y"].dump() + "}";
    EXPECT_TRUE(Send(R"({"cmd":"pointer","action":"down")" + at)["ok"]);
    // Press and release fall in separate frames; the step after the release lets the click reach
    // the label before it is read.
    Send(R"({"cmd":"step","frames":1})");
    EXPECT_TRUE(Send(R"({"cmd":"pointer","action":"up")" + at)["ok"]);
    Send(R"({"cmd":"step","frames":1})");
    GameObject* label = game->GetEngine().Find("Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<Text>()->text, "Clicks: 1");
}

TEST_F(ControlTest, MalformedOrUnknownCommandsAreRefusedAndChangeNothing) {
    // Two frames first, so that the frame 2 expected in each refusal cannot be mistaken for a
    // default of 0.
    Send(R"({"cmd":"step","frames":2})");
    const char* bad[] = {
        "not json",
        "[1,2]",
        R"({"frames":3})",
        R"({"cmd":"dance"})",
        R"({"cmd":"step","frames":-1})",
        R"({"cmd":"step","frames":1.5})",
        R"({"cmd":"pointer","action":"hover","x":1,"y":2})",
        R"({"cmd":"pointer","action":"down","x":"a","y":2})",
        R"({"cmd":"key","action":"down"})",
        R"({"cmd":"app","action":"sleep"})",
        R"({"cmd":"screenshot"})",
    };
    for (const char* line : bad) {
        nlohmann::json answer = Send(line);
        EXPECT_FALSE(answer["ok"]) << line;
        EXPECT_TRUE(answer["error"].is_string()) << line;
        EXPECT_EQ(answer["frame"], 2) << line;
    }
    EXPECT_EQ(game->GetEngine().FrameCount(), 2);
    // Well-formed relatives of the refused key and app lines pass, so those were refused for their
    // missing or unknown field and not for the command itself.
    EXPECT_TRUE(Send(R"({"cmd":"key","action":"down","key":"u"})")["ok"]);
    EXPECT_TRUE(Send(R"({"cmd":"app","action":"pause"})")["ok"]);
    EXPECT_TRUE(game->GetEngine().ApplicationPaused());
}

// What no real screen or keyboard sends is refused where it enters, so nothing downstream sees it.
TEST_F(ControlTest, InputNoDeviceCouldSendIsRefused) {
    Send(R"({"cmd":"step","frames":2})");
    const std::string refused[] = {
        R"({"cmd":"pointer","action":"down","x":1e39,"y":500})",   // infinite as a float
        R"({"cmd":"pointer","action":"move","x":500,"y":-3e38})",
        R"({"cmd":"pointer","action":"move","x":1e300,"y":1e300})",
        R"({"cmd":"pointer","action":"down","x":2161,"y":500})",   // more than a screen off the edge
        R"({"cmd":"pointer","action":"down","x":500,"y":-1921})",
        R"({"cmd":"key","action":"down","key":")" + std::string(33, 'k') + R"("})",
        R"({"cmd":"key","action":"down","key":"a\u0001"})",
        R"({"cmd":"key","action":"down","key":"dance"})",  // no key has that name
        R"({"cmd":"key","action":"up","key":"f99"})",
    };
    for (const std::string& line : refused) {
        nlohmann::json answer = Send(line);
        EXPECT_FALSE(answer["ok"]) << line;
        EXPECT_TRUE(answer["error"].is_string()) << line;
    }
    // -1080 and 3840 lie exactly one 1080 x 1920 screen outside the edges and still pass; 2161 and
    // -1921 above are one unit further out than that.
    for (const char* line : {R"({"cmd":"pointer","action":"move","x":-1080,"y":3840})",
                             R"({"cmd":"pointer","action":"move","x":540.5,"y":960})",
                             R"({"cmd":"key","action":"down","key":"escape"})",
                             R"({"cmd":"key","action":"down","key":"F5"})",
                             R"({"cmd":"key","action":"up","key":"F5"})"})
        EXPECT_TRUE(Send(line)["ok"]) << line;
    // F5 was released in the loop, escape was not. Left down, it would take one of the MaxHeldKeys
    // places and the last press of the loop below would be refused.
    Send(R"({"cmd":"key","action":"up","key":"escape"})");
    Send(R"({"cmd":"step","frames":1})");
    EXPECT_EQ(game->GetEngine().FrameCount(), 3);
    EXPECT_TRUE(std::isfinite(Input::Current().MousePosition().x));

    // Held keys are capped; a release makes room again.
    for (size_t i = 0; i < InputLog::MaxHeldKeys; ++i)
        EXPECT_TRUE(Send(R"({"cmd":"key","action":"down","key":")" + std::string(1, char('a' + i)) + "\"}")["ok"]) << i;
    // The loop holds letters from 'a' upwards, so "z" is a new key only while MaxHeldKeys is at
    // most 25.
    EXPECT_FALSE(Send(R"({"cmd":"key","action":"down","key":"z"})")["ok"]);
    EXPECT_TRUE(Send(R"({"cmd":"key","action":"down","key":"a"})")["ok"]) << "already held: no new key";
    EXPECT_TRUE(Send(R"({"cmd":"key","action":"up","key":"a"})")["ok"]);
    EXPECT_TRUE(Send(R"({"cmd":"key","action":"down","key":"z"})")["ok"]);

    // A huge bad command is answered briefly.
    const std::string name(1 << 20, 'x');
    nlohmann::json answer = Send(R"({"cmd":")" + name + "\"}");
    EXPECT_FALSE(answer["ok"]);
    EXPECT_LT(answer.dump().size(), 200u);
    EXPECT_NE(answer["error"].get<std::string>().find("xxxx"), std::string::npos) << "a prefix names it";
}

// A client cannot make the game hold more than a bounded command line, nor queue more input for one
// frame than a replay accepts: both are refused, and the session goes on.
TEST_F(ControlTest, OverlongLinesAndOverfullFramesAreRefusedAndTheSessionGoesOn) {
    std::string input;
    // Leading spaces are valid JSON whitespace, so only the length can get this step refused.
    input +=
        std::string(ControlServer::MaxLineBytes, ' ') + R"({"cmd":"step"})" + "\n";  // one past the limit
    input += std::string(8 * ControlServer::MaxLineBytes, 'x') + "\n";
    input += R"({"cmd":"step","frames":2})"
             "\n";
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(server->Serve(in, out), 0);
    std::istringstream answers(out.str());
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(answers, line);) lines.push_back(nlohmann::json::parse(line));
    // One answer per input line: a long line cut into chunks, each answered on its own, would give
    // more than three. The assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 3u) << out.str();
    for (int i : {0, 1}) {
        EXPECT_FALSE(lines[i]["ok"]) << i;
        EXPECT_NE(lines[i]["error"].get<std::string>().find("longer than"), std::string::npos) << lines[i];
    }
    EXPECT_TRUE(lines[2]["ok"]);
    EXPECT_EQ(lines[2]["frame"], 2) << "the refused lines ran no frame";

    const std::string move = R"({"cmd":"pointer","action":"move","x":500,"y":500})";
    // The moves are identical, yet each counts towards the limit. Stopping at the first refusal
    // reports one failure with its index instead of one per remaining move.
    for (size_t i = 0; i < LogLimits::MaxEventsPerFrame; ++i)
        if (!Send(move)["ok"]) {
            ADD_FAILURE() << "refused at " << i;
            break;
        }
    nlohmann::json full = Send(move);
    EXPECT_FALSE(full["ok"]);
    // Keys share the frame's budget with pointer events, so a frame filled by moves refuses a key
    // too.
    EXPECT_FALSE(Send(R"({"cmd":"key","action":"down","key":"a"})")["ok"]);
    EXPECT_TRUE(Send(R"({"cmd":"step"})")["ok"]);
    EXPECT_TRUE(Send(move)["ok"]) << "a new frame takes input again";
}

TEST_F(ControlTest, AScreenshotThatCannotBeWrittenAnswersNotOk) {
    Send(R"({"cmd":"step","frames":2})");
    // Two ways to fail: /dev/full opens but fails on writing, while the missing folder already
    // prevents opening.
    for (std::string path : {std::string("/dev/full"), (dir / "no-such-folder" / "shot.png").string()})
        EXPECT_FALSE(Send(R"({"cmd":"screenshot","path":")" + path + "\"}")["ok"]) << path;
}

TEST_F(ControlTest, ScreenshotCommandWritesAPng) {
    Send(R"({"cmd":"step","frames":2})");
    fs::path png = dir / "shot.png";
    EXPECT_TRUE(Send(R"({"cmd":"screenshot","path":")" + png.string() + "\"}")["ok"]);
    std::ifstream f(png, std::ios::binary);
    char magic[4] = {};
    f.read(magic, 4);
    // A PNG starts with byte 0x89 followed by the letters PNG, hence the skipped first byte. If
    // nothing could be read, magic stays zeroed and the comparison fails.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// The real binary: a headless screenshot of a scene, and a control session over a pipe.
TEST_F(ControlTest, BinaryWritesAHeadlessScreenshotAndServesControlLines) {
    fs::path png = dir / "frame30.png";
    std::string cmd = std::string(TESS_BINARY) + " --headless --dev --data-dir " + dir.string() + " --screenshot " +
                      png.string() + " --at-frame 30 > /dev/null 2>&1";
    // Asserted because file_size throws when the picture does not exist.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_GT(fs::file_size(png), 10'000u);  // a real picture, not an empty canvas

    // The shell's printf repeats its format for each argument, giving three lines. The bad one
    // sits in the middle, so the quit after it shows that the session survived.
    std::string session = "printf '%s\\n' '{\"cmd\":\"step\",\"frames\":4}' 'oops' '{\"cmd\":\"quit\"}' | " +
                          std::string(TESS_BINARY) + " --control --dev --data-dir " + dir.string() + " 2>/dev/null";
    FILE* pipe = popen(session.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    // A shell pipeline's status is that of its last command, so this checks the binary's exit code
    // and not printf's.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_NE(out.find(R"({"frame":4,"ok":true})"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("ok":false)"), std::string::npos) << out;
}

}  // namespace
}  // namespace tess::test

namespace tess::test {
namespace {

// Typed text reaches the input of the next frame as text; what no keyboard types is refused.
TEST_F(ControlTest, TextIsTypedForTheNextFrameWithinItsLimits) {
    Send(R"({"cmd":"step","frames":1})");
    EXPECT_TRUE(Send(R"({"cmd":"text","text":"Zo\u00eb"})")["ok"]);
    EXPECT_TRUE(Send(R"({"cmd":"text","text":" B"})")["ok"]);
    Send(R"({"cmd":"step","frames":1})");
    EXPECT_EQ(game->CurrentInput().TypedText(), "Zo\xC3\xAB B");
    Send(R"({"cmd":"step","frames":1})");
    EXPECT_EQ(game->CurrentInput().TypedText(), "") << "typed once, taken once";

    const std::string tooLong = std::string(ControlServer::MaxTextBytes + 1, 'a');
    // Missing, empty, not a string, and one byte too long: each error must name the field in
    // quotes.
    for (const std::string& line :
         {std::string(R"({"cmd":"text"})"), std::string(R"({"cmd":"text","text":""})"),
          std::string(R"({"cmd":"text","text":7})"), R"({"cmd":"text","text":")" + tooLong + "\"}"}) {
        const nlohmann::json answer = Send(line);
        EXPECT_FALSE(answer["ok"]) << line.substr(0, 40);
        EXPECT_NE(answer["error"].get<std::string>().find("\"text\""), std::string::npos);
    }
    // A frame takes so much typing and no more.
    const std::string most =
        R"({"cmd":"text","text":")" + std::string(ControlServer::MaxTextBytes, 'b') + "\"}";
    // Counts the full-size texts one frame accepts. The division rounds down: room for 2500 bytes
    // would take two texts of 1000. The cap of 100 ends the loop should nothing ever be refused.
    int taken = 0;
    while (Send(most)["ok"] && taken < 100) ++taken;
    EXPECT_EQ(static_cast<size_t>(taken), Input::MaxPendingText / ControlServer::MaxTextBytes);
    EXPECT_EQ(Send(most)["error"], "too much text for one frame; step first");
    Send(R"({"cmd":"step","frames":1})");
    EXPECT_TRUE(Send(most)["ok"]);
}

}  // namespace
}  // namespace tess::test
