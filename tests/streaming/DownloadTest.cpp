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
        // Plain http is refused everywhere but at this test's own server.
        WebRequest::AllowPlainHttpForTests(server.Root());
    }
    void TearDown() override {
        server.Release();
        WaitForWorkers();
        WebRequest::AllowPlainHttpForTests({});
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

// Only https is fetched: plain http and every redirect that leaves https (or the one test origin) are
// refused, before any request is sent to them.
TEST_F(DownloadTest, OnlyHttpsIsFetchedAndRedirectsStayOnIt) {
    LocalHttpServer elsewhere;  // plain http that no setting allows
    ASSERT_TRUE(elsewhere.Ok());
    elsewhere.Route("/pic.png", {200, "payload"});
    server.Route("/away", {302, "", false, elsewhere.Root() + "/pic.png"});
    server.Route("/ftp", {302, "", false, "ftp://127.0.0.1/pic.png"});
    server.Route("/around", {302, "", false, "/assets/streaming/garbage.png"});
    server.Route("/loop", {302, "", false, "/loop"});
    struct Case {
        std::string url;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {elsewhere.Root() + "/pic.png", false, "not an https address"},
        {server.Root() + "/away", false, "not https"},
        {server.Root() + "/ftp", false, "not https"},
        {server.Root() + "/loop", false, "redirects"},
        {server.Root() + "/around", true, ""},  // a redirect within the allowed origin is followed
    };
    for (const Case& c : cases) {
        auto response = Fetch(c.url);
        ASSERT_TRUE(response) << c.url;
        EXPECT_EQ(response->ok, c.ok) << c.url << ": " << response->error;
        EXPECT_NE(response->error.find(c.error), std::string::npos) << c.url << ": " << response->error;
    }
    EXPECT_EQ(elsewhere.Requests(), 0);

    for (const char* url : {"http://example.org/a.png", "HTTP://127.0.0.1/a.png", "https://"})
        EXPECT_FALSE(WebRequest::IsFetchable(url)) << url;
    for (const char* url : {"https://example.org/a.png", "HTTPS://example.org/a.png"})
        EXPECT_TRUE(WebRequest::IsFetchable(url)) << url;
    WebRequest::AllowPlainHttpForTests({});
    EXPECT_FALSE(WebRequest::IsFetchable(server.Root() + "/assets/streaming/pic.png"));
    EXPECT_FALSE(WebRequest::IsFetchable(server.Root() + "0/x")) << "another port is another origin";
}

// A scene that ends with a download in flight cancels it: the worker stops without an answer and no
// callback runs; the rest of the engine goes on.
TEST_F(DownloadTest, TheEndOfItsLoaderCancelsADownloadInFlight) {
    auto out = std::make_shared<Outcome>();
    StartLoad("slow.png", out);  // the server holds its answer
    ASSERT_TRUE(StepUntil([&] { return server.Requests() == 1; }));
    EXPECT_EQ(WebRequest::InFlight(), 1);
    host->gameObject().SetActive(false);  // stops the host's routines, as a scene unload does
    WaitForWorkers();
    EXPECT_EQ(WebRequest::InFlight(), 0) << "cancelled without the server answering";
    Step(3);
    EXPECT_EQ(out->loaded + out->failed, 0);
    EXPECT_FALSE(StreamSpriteLoader::Cached("slow.png"));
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
