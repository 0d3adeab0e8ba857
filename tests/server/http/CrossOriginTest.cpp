// A web page served elsewhere calls the API only from an origin the operator listed: its preflight is
// answered, and the API's answers say that page may read them. Any other origin gets nothing of that,
// and the site's own files never do.
#include <filesystem>

#include <gtest/gtest.h>

#include "RunningServer.h"
#include "TestClient.h"
#include "support/TempFolder.h"

namespace tess::server::test {
namespace {

namespace http = boost::beast::http;

// Runs a table of requests through one server and one client, checking for each the status, the
// origin allowed, and whether the handler was called. The handler answers 200 to everything, so a
// 204 can only come from the server itself.
TEST(CrossOrigin, OnlyListedPagesMayCallTheApi) {
    tess::test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "site");
    folder.Write("site/index.html", "<html></html>");
    HttpServerOptions options;
    options.siteDir = folder.Path() / "site";
    options.allowedOrigins = {"https://play.example", "http://127.0.0.1:8080"};
    int calls = 0;
    RunningServer server(options, [&calls](const HttpRequest&) {
        ++calls;
        return HttpResponse{200, "application/json", "{}", {}};
    });
    // A status of 0 leaves the status unchecked: a preflight from an unlisted origin is handed to
    // the API like any other request, and what matters is that no origin is allowed.
    struct Case {
        http::verb method;
        std::string target, origin;
        bool preflight;  // asks Access-Control-Request-Method
        int status;
        std::string allowOrigin;  // "" when none may be sent
        bool reachesApi;
    };
    const Case cases[] = {
        {http::verb::options, "/v1/me", "https://play.example", true, 204, "https://play.example", false},
        {http::verb::options, "/v1/matches/3/submit", "http://127.0.0.1:8080", true, 204,
         "http://127.0.0.1:8080", false},
        {http::verb::options, "/v1/me", "https://evil.example", true, 0, "", true},
        {http::verb::options, "/v1/me", "https://play.example.evil", true, 0, "", true},
        {http::verb::options, "/v1/me", "https://PLAY.example", true, 0, "", true},
        {http::verb::get, "/v1/me", "https://play.example", false, 200, "https://play.example", true},
        {http::verb::post, "/v1/players", "http://127.0.0.1:8080", false, 200, "http://127.0.0.1:8080", true},
        {http::verb::get, "/v1/me", "https://evil.example", false, 200, "", true},
        {http::verb::get, "/v1/me", "", false, 200, "", true},
        {http::verb::get, "/index.html", "https://play.example", false, 200, "", false},
    };
    TestClient client(server.Port());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(http::to_string(c.method)) + " " + c.target + " from " + c.origin);
        Request request = TestClient::MakeRequest(c.method, c.target);
        if (!c.origin.empty()) request.set(http::field::origin, c.origin);
        if (c.preflight) {
            request.set(http::field::access_control_request_method, "POST");
            request.set(http::field::access_control_request_headers, "authorization, content-type");
        }
        // The client waits for each answer before the next case, so any rise in the count belongs
        // to this request.
        const int before = calls;
        const Response r = client.Exchange(std::move(request));
        if (c.status) {
            EXPECT_EQ(r.result_int(), c.status);
        }
        // A missing field reads as "", so the rows with an empty allowOrigin check that the header
        // is not sent.
        EXPECT_EQ(r[http::field::access_control_allow_origin], c.allowOrigin);
        EXPECT_EQ(calls > before, c.reachesApi);
        if (c.status == 204) {
            EXPECT_NE(r[http::field::access_control_allow_headers].find("Authorization"), std::string::npos);
            EXPECT_NE(r[http::field::access_control_allow_methods].find("POST"), std::string::npos);
        }
        // Vary is expected on API answers to unlisted or absent origins as well: a cache could
        // otherwise hand an answer stored for one origin to a page from another.
        if (c.target.starts_with("/v1/")) {
            EXPECT_NE(r[http::field::vary].find("Origin"), std::string::npos);
        }
    }
}

// With default options the same request from a foreign origin still gets its 200, but no
// permission to read it. Vary must be absent too, since the answer then does not depend on the
// origin.
TEST(CrossOrigin, WithoutListedOriginsNothingIsAdded) {
    RunningServer server({}, [](const HttpRequest&) {
        return HttpResponse{200, "application/json", "{}", {}};
    });
    TestClient client(server.Port());
    Request request = TestClient::MakeRequest(http::verb::get, "/v1/me");
    request.set(http::field::origin, "https://play.example");
    const Response r = client.Exchange(std::move(request));
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r[http::field::access_control_allow_origin], "");
    EXPECT_EQ(r[http::field::vary], "");
}

}  // namespace
}  // namespace tess::server::test
