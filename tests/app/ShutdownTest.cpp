#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/PreferencesStore.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// A loopback port that takes connections (the kernel completes them) and never answers: a TLS
// handshake to it stays in flight for as long as the client waits.
class SilentPort {
public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 128) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
    }
    ~SilentPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class ShutdownTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    void TearDown() override { Data::ResetProcessState(); }

    // A player who has played before: Home shows the promotion artwork, which streams its pictures.
    void PlayedBefore() {
        GameClient c(dir.Path(), true);
        PreferencesStore::Current().SetInt("HighScore", 250);
    }

    TempDir dir;
};

// Quitting while pictures are still downloading over https (certificates loading, handshakes open)
// ends the process cleanly: no worker is left inside the TLS library as the process tears down. The
// quit falls at many moments around the starts of downloads.
TEST_F(ShutdownTest, QuittingWithHttpsDownloadsInFlightExitsCleanly) {
    SilentPort silent;
    ASSERT_GT(silent.Port(), 0);
    PlayedBefore();
    const std::string assets = "https://127.0.0.1:" + std::to_string(silent.Port()) + "/assets";
    for (int frames = 90; frames <= 140; frames += 3) {
        ChildProcess child({TESS_BINARY, "--control", "--dev", "--data-dir", dir.Path().string()},
                           {{"TESS_ASSETS_DIR", assets}});
        ASSERT_TRUE(child.Started());
        child.Send(R"({"cmd":"step","frames":)" + std::to_string(frames) + "}");
        ASSERT_TRUE(child.ReadLine()) << frames;
        child.Send(R"({"cmd":"quit"})");
        child.ReadLine();
        const int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "quit after " << frames << " frames: signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << frames;
    }
}

// Without a window nobody could see a browser: the promotion buttons log and trace the address
// instead of starting one.
TEST_F(ShutdownTest, WithoutAWindowAddressesAreTracedNotOpened) {
    const fs::path bin = dir / "bin", marker = dir / "opened.txt";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\necho \"$1\" >> '" << marker.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    PlayedBefore();
    int traced = 0;
    {
        GameClient c(dir.Path(), true);
        c.Seconds(2);
        ASSERT_TRUE(c.HasVisibleButton("promo1"));
        c.Click("promo1");
        c.Click("promo_open");  // a promotion asks first
        c.Click("promo2");
        c.Click("promo_open");
        c.Step(5);
        traced = c.TraceCount("open_url");
    }
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(traced, 2);
    EXPECT_FALSE(fs::exists(marker)) << "a browser was started";
}

// The bot's drags land at any frame rate (the piece rises in game time), and a run of it always ends
// with its match: at high frame rates it used to drag the same piece for ever.
TEST_F(ShutdownTest, AutoplayFinishesItsMatchAtAnyFrameRate) {
    dir.Write("rules.json", R"({"time": 5})");
    for (const char* fps : {"240", "480"}) {
        const fs::path data = dir / (std::string("data-") + fps), trace = dir / "trace.jsonl";
        // The time limit only stops a run that would never end (the fault this guards against).
        const std::string cmd = "timeout 120 " + std::string(TESS_BINARY) + " --headless --autoplay --seed 125 --fps " +
                                fps + " --rules " + (dir / "rules.json").string() + " --data-dir " + data.string() +
                                " --trace " + trace.string() + " > /dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << fps;
        EXPECT_EQ(WEXITSTATUS(status), 0) << fps;
        std::ifstream in(trace);
        int placements = 0, gameovers = 0;
        for (std::string line; std::getline(in, line);) {
            placements += line.find("\"type\":\"placement\"") != std::string::npos;
            gameovers += line.find("\"type\":\"gameover\"") != std::string::npos;
        }
        EXPECT_GT(placements, 5) << fps;
        EXPECT_EQ(gameovers, 1) << fps;
    }
}

}  // namespace
}  // namespace tess::test
