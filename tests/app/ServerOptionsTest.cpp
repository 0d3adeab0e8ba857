// The command line of a game on a tournament server: the ticket alone decides the match, and the token
// never crosses a network in the clear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"
#include "app/ServerAddress.h"

namespace tess::test {
namespace {

std::optional<int> Parse(std::vector<std::string> args, Options& out) {
    args.insert(args.begin(), "tessaroo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return Options::Parse(static_cast<int>(argv.size()), argv.data(), out);
}

TEST(ServerOptionsTest, AddressesThatMayCarryTheToken) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8090", true},
        {"http://127.45.6.7:8090/", true},
        {"http://localhost:8090", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:8090", true},
        {"https://tessaroo.example.org", true},
        {"https://10.0.0.5:8443", true},
        {"http://10.0.0.5:8090", false},  // a network, in the clear
        {"http://tessaroo.example.org", false},
        {"http://128.0.0.1", false},  // just past loopback
        {"http://[::2]:8090", false},
        {"http://localhost.example.org", false},
        {"http://127.0.0.1.example.org", false},
        {"ftp://127.0.0.1", false},
        {"https://host.example/api", false},  // the server only: the API's paths are the game's
        {"https://user:secret@host.example", false},
        {"https://host.example/?x=1", false},
        {"not a url", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerAddress::Check(c.url).empty(), c.accepted)
            << c.url << ": " << ServerAddress::Check(c.url);
}

// The page's `server` parameter: its own origin, this machine's, or from an https page any https server.
TEST(ServerOptionsTest, APageTalksToItsOwnOriginThisMachineOrOverHttps) {
    struct Case {
        const char* page;
        const char* given;
        const char* chosen;  // "" when refused
    };
    const Case cases[] = {
        {"http://192.168.1.5:8090", "http://192.168.1.5:8090", "http://192.168.1.5:8090"},
        {"http://192.168.1.5:8090", "HTTP://192.168.1.5:8090/", "http://192.168.1.5:8090"},
        {"http://192.168.1.5:8090", "http://127.0.0.1:9000", "http://127.0.0.1:9000"},
        {"http://192.168.1.5:8090", "http://localhost:9000", "http://localhost:9000"},
        {"http://192.168.1.5:8090", "http://[::1]:9000", "http://[::1]:9000"},
        {"http://192.168.1.5:8090", "https://play.example", ""},
        {"http://192.168.1.5:8090", "http://192.168.1.6:8090", ""},
        {"http://192.168.1.5:8090", "http://192.168.1.5:8091", ""},
        {"https://play.example", "https://api.example:8443", "https://api.example:8443"},
        {"https://play.example", "https://play.example:443", "https://play.example"},
        {"https://play.example", "http://api.example", ""},
        {"https://play.example", "http://127.0.0.1:8090", "http://127.0.0.1:8090"},
        {"https://play.example", "https://api.example/v1", ""},
        {"https://play.example", "https://api.example?x=1", ""},
        {"https://play.example", "https://api.example#x", ""},
        {"https://play.example", "https://user:pw@api.example", ""},
        {"https://play.example", "https://127.0.0.1@evil.example", ""},
        {"https://play.example", "javascript:alert(1)", ""},
        {"https://play.example", "ftp://api.example", ""},
        {"https://play.example", "https://api.example:0", ""},
        {"https://play.example", "https://api.example:99999", ""},
        {"https://play.example", "https://", ""},
        {"https://play.example", "", ""},
        {"https://play.example", "https://api%2eexample", ""},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ServerAddress::ForPage(c.page, c.given, why), c.chosen) << c.page << " -> " << c.given;
        EXPECT_EQ(why.empty(), std::string(c.chosen) != "") << c.given << ": " << why;
    }
}

TEST(ServerOptionsTest, TheTicketAloneDecidesTheMatch) {
    const std::string server = "http://127.0.0.1:8090";
    struct Case {
        std::vector<std::string> args;
        std::optional<int> code;
    };
    const Case cases[] = {
        {{"--server", server}, std::nullopt},
        {{"--server", server, "--tournament", "7", "--autoplay", "--headless", "--realtime"}, std::nullopt},
        {{"--server", server, "--seed", "3"}, Options::UsageError},
        {{"--server", server, "--rules", "/etc/hostname"}, Options::UsageError},
        {{"--server", server, "--match-id", "12"}, Options::UsageError},
        {{"--server", server, "--dev"}, Options::UsageError},
        {{"--server", "http://192.168.1.2:8090"}, Options::UsageError},
        {{"--tournament", "7"}, Options::UsageError},  // no server to hold it
        {{"--server", server, "--tournament", "0"}, Options::UsageError},
    };
    for (const Case& c : cases) {
        Options o;
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(Parse(c.args, o), c.code) << line;
    }
    Options o;
    ASSERT_EQ(Parse({"--server", server, "--tournament", "7", "--realtime"}, o), std::nullopt);
    EXPECT_EQ(o.server, server);
    EXPECT_EQ(o.tournament, 7);
    EXPECT_TRUE(o.realtime);
}

}  // namespace
}  // namespace tess::test
