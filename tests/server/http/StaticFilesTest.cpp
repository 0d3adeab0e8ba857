/*
 * Runs the HTTP server against a folder of files on disk and checks what it hands out and what it
 * refuses. The fixture builds a fresh folder tree for each test; a test then names its site/ part
 * in the server options, starts a server with a stub request handler and sends requests over a
 * real connection through TestClient. Refusals are checked by status and by JSON error code, so a
 * refused path looks the same as an absent one. The size cap is tested on StaticSite directly,
 * with no server between.
 */
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "RunningServer.h"
#include "TestClient.h"
#include "server/http/StaticSite.h"
#include "support/TempFolder.h"

namespace tess::server::test {
namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;

// site/ is served; secret.txt and outside/ beside it must never be.
class StaticFiles : public ::testing::Test {
protected:
    // Directories come first because create_symlink throws when the folder that is to hold the
    // link does not exist. The FIFO at the end is there because opening one for reading normally
    // blocks until a writer appears: the server has to turn it down as not a regular file instead
    // of waiting on it.
    StaticFiles() {
        fs::create_directories(Site() / "sub");
        fs::create_directories(Site() / "empty");
        fs::create_directories(Site() / "nested/deep");
        fs::create_directories(Site() / "index-out");
        fs::create_directories(folder_.Path() / "outside");
        for (const auto& [name, text] : kFiles) folder_.Write("site/" + name, text);
        folder_.Write("secret.txt", "secret");
        folder_.Write("outside/index.html", "outside index");
        folder_.Write("outside/a.txt", "outside file");
        // The same secret is linked by absolute and by relative target. A relative target is
        // resolved from the link's own folder, so ../secret.txt inside site/ is the file beside
        // site/.
        fs::create_symlink(folder_.Path() / "secret.txt", Site() / "link-out.txt");
        fs::create_symlink("../secret.txt", Site() / "relative-out.txt");
        // This link ends inside the site and has to be served, so refusing every symlink would
        // fail the test: what counts is where the link leads.
        fs::create_symlink("app.js", Site() / "link-in.js");
        // Here the way out is a folder in the middle of the path, so looking only at the last
        // component of /dir-out/a.txt would miss it.
        fs::create_directory_symlink(folder_.Path() / "outside", Site() / "dir-out");
        // index-out is a real folder inside the site and only its index.html leads out, so the
        // check has to cover the index file picked for a folder, not just the path that was
        // requested.
        fs::create_symlink(folder_.Path() / "secret.txt", Site() / "index-out/index.html");
        ::mkfifo((Site() / "pipe.txt").c_str(), 0600);
    }

    fs::path Site() const { return folder_.Path() / "site"; }

    // Paths are relative to site/. The wasm text is given its length, 8, because it holds zero
    // bytes at which a plain C string would end. Neither empty nor nested gets an index.html,
    // which makes them the folders that answer 404.
    static inline const std::vector<std::pair<std::string, std::string>> kFiles{
        {"index.html", "<html>home</html>"},
        {"app.js", "console.log(1);"},
        {"game.wasm", std::string("\0asm\1\0\0\0", 8)},
        {"game.data", "packed"},
        {"style.css", "body{}"},
        {"logo.png", "\x89PNG"},
        {"icon.svg", "<svg/>"},
        {"rules.json", "{}"},
        {"app.webmanifest", "{\"name\":\"t\"}"},
        {"favicon.ico", "ico"},
        {"notes.txt", "notes"},
        {"LOUD.PNG", "loud"},
        {"blob.bin", "blob"},
        {"sub/index.html", "sub home"},
        {"nested/deep/file.txt", "deep"},
    };

    tess::test::TempFolder folder_;
};

TEST_F(StaticFiles, ServesTheSiteAndNothingBesideIt) {
    struct Case {
        http::verb method;
        std::string target;
        int status;
        std::string contentType;  // for 200s
        std::string body;         // for 200s
    };
    const std::string html = "text/html; charset=utf-8";
    // Targets are sent as written, so the server does the decoding: n%65sted is nested and must be
    // found, while %2E%2E%2Fsecret.txt is ../secret.txt and must not. Backslashes, plain or as
    // %5c, must not work as separators that climb out, and a doubled or encoded leading slash must
    // not turn the rest into an absolute path. A zero byte makes the request itself bad, hence 400
    // and not 404.
    const Case cases[] = {
        {http::verb::get, "/", 200, html, "<html>home</html>"},
        {http::verb::get, "/index.html", 200, html, "<html>home</html>"},
        {http::verb::get, "/index.html?v=3#top", 200, html, "<html>home</html>"},
        {http::verb::get, "/app.js", 200, "text/javascript", "console.log(1);"},
        {http::verb::get, "/game.wasm", 200, "application/wasm", std::string("\0asm\1\0\0\0", 8)},
        {http::verb::get, "/game.data", 200, "application/octet-stream", "packed"},
        {http::verb::get, "/style.css", 200, "text/css", "body{}"},
        {http::verb::get, "/logo.png", 200, "image/png", "\x89PNG"},
        {http::verb::get, "/icon.svg", 200, "image/svg+xml", "<svg/>"},
        {http::verb::get, "/rules.json", 200, "application/json", "{}"},
        {http::verb::get, "/app.webmanifest", 200, "application/manifest+json", "{\"name\":\"t\"}"},
        {http::verb::get, "/favicon.ico", 200, "image/x-icon", "ico"},
        {http::verb::get, "/notes.txt", 200, "text/plain; charset=utf-8", "notes"},
        {http::verb::get, "/LOUD.PNG", 200, "image/png", "loud"},
        {http::verb::get, "/blob.bin", 200, "application/octet-stream", "blob"},
        {http::verb::get, "/sub", 200, html, "sub home"},
        {http::verb::get, "/sub/", 200, html, "sub home"},
        {http::verb::get, "/./sub//index.html", 200, html, "sub home"},
        {http::verb::get, "/nested/deep/file.txt", 200, "text/plain; charset=utf-8", "deep"},
        {http::verb::get, "/n%65sted/deep/file.txt", 200, "text/plain; charset=utf-8", "deep"},
        {http::verb::get, "/link-in.js", 200, "text/javascript", "console.log(1);"},
        {http::verb::head, "/app.js", 200, "text/javascript", ""},
        {http::verb::get, "/missing.js", 404, "", ""},
        {http::verb::get, "/empty", 404, "", ""},
        {http::verb::get, "/empty/", 404, "", ""},
        {http::verb::get, "/nested", 404, "", ""},
        {http::verb::head, "/missing.js", 404, "", ""},
        {http::verb::get, "/../secret.txt", 404, "", ""},
        {http::verb::get, "/%2e%2e/secret.txt", 404, "", ""},
        {http::verb::get, "/%2E%2E%2Fsecret.txt", 404, "", ""},
        {http::verb::get, "/a/../../secret.txt", 404, "", ""},
        {http::verb::get, "/sub/../index.html", 404, "", ""},  // no ".." at all, even one that stays inside
        {http::verb::get, "/sub/%2e%2e/%2e%2e/secret.txt", 404, "", ""},
        {http::verb::get, "/..%5csecret.txt", 404, "", ""},
        {http::verb::get, "/sub\\..\\..\\secret.txt", 404, "", ""},
        {http::verb::get, "//etc/passwd", 404, "", ""},
        {http::verb::get, "/%2fetc%2fpasswd", 404, "", ""},
        {http::verb::get, "/index.html%00.txt", 400, "", ""},
        {http::verb::get, "/%00", 400, "", ""},
        {http::verb::get, "/link-out.txt", 404, "", ""},
        {http::verb::get, "/relative-out.txt", 404, "", ""},
        {http::verb::get, "/dir-out/", 404, "", ""},
        {http::verb::get, "/dir-out/a.txt", 404, "", ""},
        {http::verb::get, "/index-out/", 404, "", ""},
        {http::verb::get, "/pipe.txt", 404, "", ""},
        {http::verb::post, "/index.html", 405, "", ""},
        {http::verb::delete_, "/app.js", 405, "", ""},
    };
    HttpServerOptions options;
    options.siteDir = Site();
    RunningServer server(options, [](const HttpRequest&) { return HttpResponse{}; });
    // Held in an optional so that emplace can close the old connection and open a new one in
    // place. All other cases share a connection, so each answer, 405s included, must leave it
    // ready for the next request.
    std::optional<TestClient> client(server.Port());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(http::to_string(c.method)) + " " + c.target);
        bool head = c.method == http::verb::head;
        Response response = client->Exchange(TestClient::MakeRequest(c.method, c.target));
        EXPECT_EQ(response.result_int(), c.status);
        EXPECT_EQ(response["X-Content-Type-Options"], "nosniff");
        if (c.status == 200) {
            EXPECT_EQ(response[http::field::content_type], c.contentType);
            EXPECT_EQ(response[http::field::cache_control], "no-cache");
            EXPECT_EQ(response.body(), c.body);
            if (head) {
                // The length of app.js, "console.log(1);", announced although no body follows. The
                // number fits the table's only HEAD case with status 200; another file would need
                // its own.
                EXPECT_EQ(response[http::field::content_length], "15");
            }
        } else {
            EXPECT_EQ(response[http::field::content_type], "application/json");
            // An error answer to HEAD has no body, so there is no code to read from it.
            if (!head) {
                EXPECT_EQ(ErrorCodeOf(response), c.status == 404   ? "not_found"
                                                 : c.status == 405 ? "method_not_allowed"
                                                                   : "bad_request");
                // Catches both the leaked file's text and an error message that echoes a target
                // such as /../secret.txt.
                EXPECT_EQ(response.body().find("secret"), std::string::npos);
            }
        }
        if (c.status == 400) {
            client.emplace(server.Port());  // a refused request ends its connection
        }
    }
}

// Joining paths with std::filesystem drops the left side when the right one is absolute, so a
// careless join of the site and the target would open the real file. The secret exists at this
// path, so a 404 means it was refused. The first request has an extra leading slash, which still
// leaves an absolute path once one slash is stripped.
TEST_F(StaticFiles, AbsolutePathsStayInsideTheSite) {
    HttpServerOptions options;
    options.siteDir = Site();
    RunningServer server(options, [](const HttpRequest&) { return HttpResponse{}; });
    TestClient client(server.Port());
    std::string secret = (folder_.Path() / "secret.txt").string();
    EXPECT_EQ(client.Exchange(TestClient::MakeRequest(http::verb::get, "/" + secret)).result_int(), 404);
    EXPECT_EQ(client.Exchange(TestClient::MakeRequest(http::verb::get, secret)).result_int(), 404);
}

TEST_F(StaticFiles, ALargeFileArrivesWhole) {
    // 3 MiB, or 3145728 bytes. The fixed seed gives the same bytes in each run, and random content
    // shows up a lost, repeated or swapped block that uniform content would hide.
    std::string large(3 << 20, '\0');
    std::mt19937 random(7);
    for (char& c : large) c = static_cast<char>(random());
    folder_.Write("site/big.data", large);
    HttpServerOptions options;
    options.siteDir = Site();
    RunningServer server(options, [](const HttpRequest&) { return HttpResponse{}; });
    TestClient client(server.Port());
    Response response = client.Exchange(TestClient::MakeRequest(http::verb::get, "/big.data"));
    EXPECT_EQ(response.result_int(), 200);
    EXPECT_EQ(response.body().size(), large.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both 3 MiB strings.
    EXPECT_TRUE(response.body() == large);
    // The connection is still in step after the file.
    EXPECT_EQ(client.Exchange(TestClient::MakeRequest(http::verb::get, "/notes.txt")).body(), "notes");
}

TEST_F(StaticFiles, FilesOverTheCapAreNotServed) {
    // With a cap of 10 bytes, notes.txt (5 bytes) is found and app.js (15 bytes) is too large, an
    // outcome distinct from a missing file.
    StaticSite site(Site(), 10);
    StaticSite::Lookup small = site.Open("/notes.txt");
    EXPECT_EQ(small.outcome, StaticSite::Outcome::Found);
    EXPECT_EQ(small.size, 5u);
    EXPECT_EQ(site.Open("/app.js").outcome, StaticSite::Outcome::TooLarge);
}

// The fixture still writes the files, but the options are left at their defaults and name no site,
// so even paths that exist on disk must give 404.
TEST_F(StaticFiles, WithoutASiteEverythingOutsideTheApiIs404) {
    RunningServer server({}, [](const HttpRequest&) { return HttpResponse{}; });
    TestClient client(server.Port());
    for (std::string target : {"/", "/index.html", "/app.js"}) {
        Response response = client.Exchange(TestClient::MakeRequest(http::verb::get, target));
        EXPECT_EQ(response.result_int(), 404) << target;
        EXPECT_EQ(ErrorCodeOf(response), "not_found") << target;
    }
}

}  // namespace
}  // namespace tess::server::test
