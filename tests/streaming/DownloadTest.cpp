#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LocalHttpServer.h"
#include "StreamingFixture.h"
#include "platform/io/WebRequest.h"
#include "streaming/StreamSpriteLoader.h"

namespace tess::test {
namespace {

// Downloads against a server on 127.0.0.1 that the test runs itself; nothing leaves the machine.
class DownloadTest : public StreamingFixture {
protected:
    void SetUp() override {
        if (!server.Ok()) GTEST_SKIP() << "cannot listen on 127.0.0.1";
        // A proxy from the environment must not see (or swallow) local requests.
        setenv("no_proxy", "127.0.0.1", 1);
        WritePng(root / "canned.png", 12, 7);
        server.Route("/assets/streaming/pic.png", {200, ReadBytes(root / "canned.png")});
        server.Route("/assets/streaming/garbage.png", {200, "<html>surely not a png</html>"});
        server.Route("/assets/streaming/slow.png", {200, ReadBytes(root / "canned.png"), /*hold=*/true});
        SetAssetsDir(server.Root() + "/assets");
    }
    void TearDown() override {
        server.Release();
        WaitForWorkers();
    }

    std::shared_ptr<WebRequest::Response> Fetch(const std::string& url, WebRequest::Options options = {}) {
        auto request = WebRequest::Get(url, options);
        if (!StepUntil([&] { return request->Poll(); })) return nullptr;
        return std::make_shared<WebRequest::Response>(request->response());
    }

    LocalHttpServer server;
};

TEST_F(DownloadTest, RequestsReportBodyStatusAndLimits) {
    auto ok = Fetch(server.Root() + "/assets/streaming/garbage.png");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(std::string(ok->body.begin(), ok->body.end()), "<html>surely not a png</html>");

    auto notFound = Fetch(server.Root() + "/nothing");
    ASSERT_TRUE(notFound);
    EXPECT_FALSE(notFound->ok);
    EXPECT_EQ(notFound->status, 404);
    EXPECT_TRUE(notFound->body.empty());

    WebRequest::Options small;
    small.maxBytes = 10;
    auto tooLarge = Fetch(server.Root() + "/assets/streaming/garbage.png", small);
    ASSERT_TRUE(tooLarge);
    EXPECT_FALSE(tooLarge->ok);
    EXPECT_TRUE(tooLarge->body.empty());

    for (const char* url :
         {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "127.0.0.1/x"}) {
        auto refused = WebRequest::Get(url);
        EXPECT_TRUE(refused->Done()) << url << " is refused at once";
        EXPECT_FALSE(refused->response().ok) << url;
    }
    EXPECT_TRUE(WebRequest::IsWebAddress("HTTPS://example.org/a.png"));
}

TEST_F(DownloadTest, ADownloadedImageArrivesInALaterFrameAndIsCached) {
    auto out = std::make_shared<Outcome>();
    const int64_t startFrame = engine.FrameCount();
    RoutineHandle handle = StartLoad("pic.png", out);
    EXPECT_TRUE(handle.IsRunning()) << "a download never completes in the frame that starts it";
    EXPECT_EQ(out->loaded, 0);
    ASSERT_TRUE(StepUntil([&] { return out->loaded + out->failed > 0; }));
    EXPECT_GT(engine.FrameCount(), startFrame);
    ASSERT_EQ(out->loaded, 1);
    EXPECT_EQ(out->sprite->Size(), Vec2(12, 7));
    EXPECT_EQ(StreamSpriteLoader::Cached("pic.png"), out->sprite);

    // The cache answers without a second request.
    const int requests = server.Requests();
    Outcome again = LoadNow("pic.png");
    EXPECT_EQ(again.sprite, out->sprite);
    EXPECT_EQ(server.Requests(), requests);
}

TEST_F(DownloadTest, FailedOrUnusableDownloadsFailTheLoad) {
    for (const char* path : {"missing.png", "garbage.png"}) {
        log.Clear();
        auto out = std::make_shared<Outcome>();
        StartLoad(path, out);
        ASSERT_TRUE(StepUntil([&] { return out->loaded + out->failed > 0; })) << path;
        EXPECT_EQ(out->loaded, 0) << path;
        EXPECT_EQ(out->failed, 1) << path;
        EXPECT_FALSE(StreamSpriteLoader::Cached(path)) << path;
        EXPECT_TRUE(log.ContainsError(server.Root() + "/assets/streaming/" + path)) << path;
    }
}

TEST_F(DownloadTest, AStoppedLoadRunsNoCallbackAndCachesNothing) {
    auto out = std::make_shared<Outcome>();
    RoutineHandle handle = StartLoad("slow.png", out);
    ASSERT_TRUE(StepUntil([&] { return server.Requests() == 1; }));
    host->StopCoroutine(handle);
    server.Release();
    WaitForWorkers();
    Step(3);
    EXPECT_EQ(WebRequest::InFlight(), 0);
    EXPECT_EQ(out->loaded + out->failed, 0);
    EXPECT_FALSE(StreamSpriteLoader::Cached("slow.png"));
}

}  // namespace
}  // namespace tess::test
