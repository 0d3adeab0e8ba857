// The web game's files as a phone's browser gets them: hashed names kept a year, the rest revalidated,
// compressed siblings chosen by Accept-Encoding (brotli first), the big files gzipped here otherwise.
#include <zlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "RunningServer.h"
#include "TestClient.h"
#include "server/http/StaticSite.h"
#include "support/TempFolder.h"

namespace tess::server::test {
namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;

std::string Gunzip(const std::string& gz) {
    z_stream z{};
    // 15 is the largest window, and adding 16 makes zlib accept a gzip wrapper and nothing else,
    // so a raw or zlib stream fails.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "(not gzip)";
    std::string out;
    char buf[65536];
    // zlib's input pointer is not const by default, hence the cast; inflate does not write through
    // it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    int rc = Z_OK;
    // Unpacks up to 64 KiB a round. The loop leaves on the stream's end, on corrupt data, and also
    // on input cut short, where inflate can make no progress and stops returning Z_OK.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // What is left of avail_out was not filled, so the difference is this round's output.
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    // Reaching the end of the stream is what counts: a truncated gzip yields the marker text,
    // which matches none of the files.
    return rc == Z_STREAM_END ? out : "(not gzip)";
}

// Text that compresses well, as wasm and packed data do.
std::string Repetitive(const std::string& word, int times) {
    // The changing digit gives "js0js1" and so on up to "js9", then "js0" again; 500 rounds of
    // "js" make 1500 bytes.
    std::string s;
    for (int i = 0; i < times; ++i) s += word + std::to_string(i % 10);
    return s;
}

// Builds a small site in a temporary folder and serves it. The constructor writes the files, but
// the server starts only with Serve, which a test must call before Get, as the client does not
// exist until then.
class SiteCaching : public ::testing::Test {
protected:
    SiteCaching() {
        fs::create_directories(Site());
        // Lies beside the site folder, so the link made below points to a file that exists and can
        // be read. What rules it out is its place.
        fs::create_directories(folder_.Path() / "outside");
        for (const auto& [name, text] : Files()) folder_.Write("site/" + name, text);
        folder_.Write("outside/secret.br", "secret");
        // A sibling that leads out of the site is no sibling.
        fs::create_symlink(folder_.Path() / "outside/secret.br", Site() / "escape.wasm.br");
    }
    fs::path Site() const { return folder_.Path() / "site"; }

    // Serves both to write the site and to look up the expected bodies. The siblings hold marker
    // text instead of compressed data, so a body tells which file it came from. The .br link of
    // escape.wasm is not listed, as the constructor makes it.
    static std::map<std::string, std::string> Files() {
        return {
            {"index.html", "<html>game</html>"},
            {"sw.js", Repetitive("self.addEventListener;", 50)},
            {"app.webmanifest", "{\"name\":\"Tessaroo\"}"},
            {"tessaroo.3fa2c1d0.wasm", Repetitive("wasm", 500)},
            {"tessaroo.3fa2c1d0.wasm.br", "BROTLI-OF-WASM"},
            {"tessaroo.3fa2c1d0.wasm.gz", "GZIP-OF-WASM"},
            {"tessaroo.0123abcd.js", Repetitive("js", 500)},
            {"tessaroo.0123abcd.js.gz", "GZIP-OF-JS"},
            {"tessaroo.89abcdef.data", Repetitive("data", 500)},
            {"logo.1234ABCD.png", "\x89PNG-not-compressed"},
            {"short-1234567.js", Repetitive("short", 10)},
            {"nothex.1234567g.txt", "plain"},
            {"escape.wasm", Repetitive("escape", 100)},
        };
    }

    Response Get(const std::string& target, const std::string& acceptEncoding) {
        Request request = TestClient::MakeRequest(http::verb::get, target);
        // An empty string stands for a request without the header, which is not the same as
        // sending it empty.
        if (!acceptEncoding.empty()) request.set(http::field::accept_encoding, acceptEncoding);
        return client_->Exchange(std::move(request));
    }

    void Serve() {
        HttpServerOptions options;
        options.siteDir = Site();
        // The handler is a dummy: the tests ask for site files, whose paths lie outside /v1. The
        // server is built in place because it cannot be copied.
        server_.emplace(options, [](const HttpRequest&) { return HttpResponse{}; });
        client_.emplace(server_->Port());
    }

    // Members are destroyed from the last to the first: the client disconnects, the server stops,
    // and then the folder goes.
    tess::test::TempFolder folder_;
    std::optional<RunningServer> server_;
    std::optional<TestClient> client_;
};

TEST_F(SiteCaching, HashedNamesAreKeptAYearAndTheRestRevalidated) {
    Serve();
    const std::string year(StaticSite::kImmutable);
    struct Case {
        std::string target, cacheControl;
    };
    // The last two names come close to a hash: "1234567" is one digit short of eight, and
    // "1234567g" has eight characters but g is not a hex digit. Upper case counts, as in
    // "1234ABCD".
    for (const Case& c : {Case{"/", "no-cache"}, Case{"/index.html", "no-cache"}, Case{"/sw.js", "no-cache"},
                          Case{"/app.webmanifest", "no-cache"}, Case{"/tessaroo.3fa2c1d0.wasm", year},
                          Case{"/tessaroo.0123abcd.js", year}, Case{"/tessaroo.89abcdef.data", year},
                          Case{"/logo.1234ABCD.png", year}, Case{"/short-1234567.js", "no-cache"},
                          Case{"/nothex.1234567g.txt", "no-cache"}}) {
        SCOPED_TRACE(c.target);
        const Response r = Get(c.target, "");
        EXPECT_EQ(r.result_int(), 200);
        EXPECT_EQ(r[http::field::cache_control], c.cacheControl);
    }
}

TEST_F(SiteCaching, CompressedSiblingsAreChosenByAcceptEncodingAndTheBigFilesGzippedOtherwise) {
    Serve();
    const auto files = Files();
    struct Case {
        std::string target, acceptEncoding;
        std::string encoding;  // Content-Encoding sent
        std::string body;      // as it arrives (a gzip made here is unpacked first)
        bool varies;
    };
    const std::string wasm = files.at("tessaroo.3fa2c1d0.wasm"), js = files.at("tessaroo.0123abcd.js");
    const std::string data = files.at("tessaroo.89abcdef.data");
    // Brotli wins where both are accepted, "*" accepts both, q=0 refuses a coding however many
    // zeros are written, and names match in any case. Where varies is true, Vary is expected even
    // with the plain file, because a shared cache must know that the same address can answer
    // otherwise.
    const Case cases[] = {
        {"/tessaroo.3fa2c1d0.wasm", "gzip, deflate, br", "br", "BROTLI-OF-WASM", true},
        {"/tessaroo.3fa2c1d0.wasm", "br;q=0, gzip", "gzip", "GZIP-OF-WASM", true},
        {"/tessaroo.3fa2c1d0.wasm", "GZIP", "gzip", "GZIP-OF-WASM", true},
        {"/tessaroo.3fa2c1d0.wasm", "*", "br", "BROTLI-OF-WASM", true},
        {"/tessaroo.3fa2c1d0.wasm", "identity", "", wasm, true},
        {"/tessaroo.3fa2c1d0.wasm", "", "", wasm, true},
        {"/tessaroo.3fa2c1d0.wasm", "gzip;q=0.000, br;q=0", "", wasm, true},
        {"/tessaroo.0123abcd.js", "br, gzip", "gzip", "GZIP-OF-JS", true},
        // A sibling of one kind: the file is not gzipped here for a client that takes only the other.
        {"/tessaroo.0123abcd.js", "br", "", js, true},
        {"/tessaroo.89abcdef.data", "br, gzip", "gzip", data, true},
        {"/tessaroo.89abcdef.data", "deflate", "", data, true},
        {"/sw.js", "gzip", "gzip", files.at("sw.js"), true},
        {"/index.html", "gzip, br", "", "<html>game</html>", false},
        {"/logo.1234ABCD.png", "gzip, br", "", files.at("logo.1234ABCD.png"), false},
        {"/short-1234567.js", "gzip", "gzip", files.at("short-1234567.js"), true},
        // Its .br leads out of the site: as if there were none.
        {"/escape.wasm", "br", "", files.at("escape.wasm"), true},
        {"/escape.wasm", "br, gzip", "gzip", files.at("escape.wasm"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + " with Accept-Encoding: " + c.acceptEncoding);
        const Response r = Get(c.target, c.acceptEncoding);
        ASSERT_EQ(r.result_int(), 200);
        EXPECT_EQ(r[http::field::content_encoding], c.encoding);
        EXPECT_EQ(r[http::field::vary], c.varies ? "Accept-Encoding" : "");
        // A prepared sibling starts with "GZIP-OF-" and is compared as it is. Other gzip bodies
        // were made by the server, so their bytes are not known in advance and they are judged by
        // what they unpack to.
        const bool madeHere = c.encoding == "gzip" && r.body().rfind("GZIP-OF-", 0) != 0;
        EXPECT_EQ(madeHere ? Gunzip(r.body()) : r.body(), c.body);
        // Matters for escape.wasm, where following the link would send the outside file's text.
        EXPECT_EQ(r.body().find("secret"), std::string::npos);
        // The type follows the requested name and not the sibling that was sent: the .br of a
        // .wasm is still application/wasm. A .data file falls through to the general type.
        EXPECT_EQ(r[http::field::content_type], c.target.ends_with(".wasm")   ? "application/wasm"
                                                : c.target.ends_with(".js")   ? "text/javascript"
                                                : c.target.ends_with(".png")  ? "image/png"
                                                : c.target.ends_with(".html") ? "text/html; charset=utf-8"
                                                                              : "application/octet-stream");
    }
}

TEST_F(SiteCaching, AFileChangedUnderItsNameIsCompressedAgain) {
    Serve();
    // This first request makes the server compress the old text, so a result kept under the name
    // alone would show up in the second.
    const Response first = Get("/tessaroo.89abcdef.data", "gzip");
    ASSERT_EQ(first[http::field::content_encoding], "gzip");
    EXPECT_EQ(Gunzip(first.body()), Files().at("tessaroo.89abcdef.data"));
    // The length changes too, from 500 times 5 = 2500 bytes to 700 times 8 = 5600, so the files
    // differ in size even if both writes get the same timestamp.
    const std::string changed = Repetitive("changed", 700);
    folder_.Write("site/tessaroo.89abcdef.data", changed);
    const Response second = Get("/tessaroo.89abcdef.data", "gzip");
    EXPECT_EQ(Gunzip(second.body()), changed);
    // The length must be that of the compressed body, not of the 5600 bytes it unpacks to.
    EXPECT_EQ(second[http::field::content_length], std::to_string(second.body().size()));
}

TEST(SiteNames, AHashIsASegmentOfEightOrMoreHexDigits) {
    struct Case {
        const char* name;
        bool hashed;
    };
    // Dots, hyphens and underscores all part the segments, and a bare hash is a segment too. The
    // whole segment must be hex: "deadbeefzz" opens with eight such digits and still fails, as
    // does "3fa2c1d" with its seven.
    for (const Case& c : {Case{"tessaroo.3fa2c1d0.wasm", true}, Case{"tessaroo-3FA2C1D0.js", true},
                          Case{"a_0123456789abcdef.data", true}, Case{"3fa2c1d0", true},
                          Case{"tessaroo.wasm", false}, Case{"index.html", false}, Case{"sw.js", false},
                          Case{"tessaroo.3fa2c1d.wasm", false}, Case{"tessaroo.3fa2c1dz.wasm", false},
                          Case{"deadbeefcafe", true}, Case{"x.deadbeefzz.js", false}}) {
        EXPECT_EQ(StaticSite::HashedName(c.name), c.hashed) << c.name;
    }
}

}  // namespace
}  // namespace tess::server::test
