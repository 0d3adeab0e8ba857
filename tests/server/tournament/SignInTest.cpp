// Signing in takes as long for a name nobody has as for a wrong password: the password is checked
// either way, against the player's hash or a stand-in one.
#include <gtest/gtest.h>

#include "server/tournament/Crypto.h"
#include "server/tournament/Players.h"

namespace tess::server {
namespace {

// An encoded argon2id hash up to its salt: the algorithm, version, memory, passes and lanes.
std::string Settings(const std::string& hash) {
    size_t at = 0;
    for (int i = 0; i < 3 && at != std::string::npos; ++i) at = hash.find('$', at + 1);
    return hash.substr(0, at);
}

TEST(SignInTest, ThePasswordIsCheckedOnceWhateverTheNameTurnsOutToBe) {
    ASSERT_TRUE(Crypto::Init());
    const auto real = Crypto::HashPassword("the-right-password");
    ASSERT_TRUE(real);
    const std::string& standIn = Crypto::StandInPasswordHash();
    struct Case {
        const char* what;
        std::optional<Players::Credentials> who;
        std::string password;
        bool signsIn;
        std::string checked;  // the hash the password is checked against
    };
    const std::vector<Case> cases = {
        {"an unknown name", std::nullopt, "the-right-password", false, standIn},
        {"a player without a password", Players::Credentials{7, "Ann", ""}, "the-right-password", false,
         standIn},
        {"an empty password for a player without one", Players::Credentials{7, "Ann", ""}, "", false,
         standIn},
        {"a wrong password", Players::Credentials{7, "Ann", *real}, "a-wrong-password", false, *real},
        {"the right password", Players::Credentials{7, "Ann", *real}, "the-right-password", true, *real},
    };
    for (const auto& c : cases) {
        int checks = 0;
        std::string checked;
        const auto check = [&](const std::string& hash, std::string_view password) {
            ++checks;
            checked = hash;
            return Crypto::CheckPassword(hash, password);
        };
        EXPECT_EQ(Players::PasswordMatches(c.who, c.password, check), c.signsIn) << c.what;
        EXPECT_EQ(checks, 1) << c.what;
        EXPECT_EQ(checked, c.checked) << c.what;
    }
    // The server's own check answers the same.
    for (const auto& c : cases) EXPECT_EQ(Players::PasswordMatches(c.who, c.password), c.signsIn) << c.what;
}

TEST(SignInTest, TheStandInHashCostsWhatAPlayersDoesAndMatchesNothingAskedOfIt) {
    ASSERT_TRUE(Crypto::Init());
    const auto real = Crypto::HashPassword("any-password-at-all");
    ASSERT_TRUE(real);
    const std::string& standIn = Crypto::StandInPasswordHash();
    ASSERT_FALSE(standIn.empty());
    EXPECT_EQ(Settings(standIn), Settings(*real));
    EXPECT_NE(standIn, *real);
    EXPECT_EQ(&Crypto::StandInPasswordHash(), &standIn) << "made once";
    for (const std::string& password :
         std::vector<std::string>{"", "password", "any-password-at-all", standIn})
        EXPECT_FALSE(Crypto::CheckPassword(standIn, password)) << password;
}

}  // namespace
}  // namespace tess::server
