// A crowd signing in at once: password hashes are slow on purpose, so only a few run at a time and the
// rest are told to come back (503 with Retry-After) instead of taking every request thread; meanwhile
// the other endpoints answer as usual.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "server/support/ServerHarness.h"

using namespace tess::test;
using nlohmann::json;

namespace {

TEST(SignInCrowdTest, SignInsBeyondTheHashingSlotsAreToldToRetryAndOtherRequestsAreServed) {
    ServerHarness server({.workers = 0,
                          .serveArgs = {"--password-slots", "1", "--rate-per-token", "0",
                                        "--rate-per-address", "0", "--guests-per-address", "0"}});
    const auto [token, player] = server.Player("Crowd", 0);
    const auto set = server.Post("/v1/me/password", {{"password", "correct horse"}}, token);
    ASSERT_EQ(set.status, 200) << set.raw;

    constexpr int kCrowd = 10;
    std::atomic<int> ok{0}, busy{0}, other{0};
    std::atomic<bool> busyHadRetryAfter{true};
    std::atomic<int> meDuringCrowd{0}, meAnswered{0};
    std::atomic<bool> crowdDone{false};
    std::thread reader([&] {
        // A signed-in player's own page, asked while the crowd signs in.
        while (!crowdDone) {
            const auto me = server.Get("/v1/me", token);
            ++meAnswered;
            if (me.status == 200) ++meDuringCrowd;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<std::thread> crowd;
    for (int i = 0; i < kCrowd; ++i)
        crowd.emplace_back([&] {
            const auto a = server.Post("/v1/sessions", {{"name", "Crowd"}, {"password", "correct horse"}});
            if (a.status == 200) {
                ++ok;
            } else if (a.status == 503 && a.body.is_object() && a.body["error"]["code"] == "unavailable") {
                ++busy;
                if (!a.headers.count("retry-after")) busyHadRetryAfter = false;
            } else {
                ++other;
            }
        });
    for (auto& t : crowd) t.join();
    crowdDone = true;
    reader.join();

    EXPECT_GE(ok.load(), 1);
    EXPECT_GE(busy.load(), 1) << "every one of " << kCrowd << " simultaneous sign-ins hashed at once";
    EXPECT_EQ(ok + busy, kCrowd);
    EXPECT_EQ(other.load(), 0);
    EXPECT_TRUE(busyHadRetryAfter);
    EXPECT_EQ(meDuringCrowd.load(), meAnswered.load());
    // Told to retry, they get in.
    const auto again = server.Post("/v1/sessions", {{"name", "Crowd"}, {"password", "correct horse"}});
    EXPECT_EQ(again.status, 200) << again.raw;
    const auto wrong = server.Post("/v1/sessions", {{"name", "Crowd"}, {"password", "wrong horse!"}});
    EXPECT_EQ(wrong.status, 401) << wrong.raw;
}

}  // namespace
