// A flood from one address, and one from one session spread over many addresses, against the server's
// default rate limits: the flood is answered 429 with Retry-After, and the other players, each on an
// address of their own, are answered as before. Their latency is printed beside the same players'
// latency without the flood (a figure to read, not a check: the machine is shared).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "RawClient.h"
#include "server/support/ServerHarness.h"

using namespace tess::test;

namespace {

struct Tally {
    std::atomic<int> ok{0}, limited{0}, other{0}, limitedWithoutRetryAfter{0};
    void Count(const std::optional<RawClient::Answer>& a) {
        if (a && a->status == 200)
            ++ok;
        else if (a && a->status == 429) {
            ++limited;
            if (a->Code() != "rate_limited" || a->Header("Retry-After").empty()) ++limitedWithoutRetryAfter;
        } else
            ++other;
    }
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

TEST(FloodTest, AFloodFromOneAddressOrOneTokenIs429AndOtherPlayersAreServed) {
    ServerHarness server;  // the default limits: 50 a second per address, 20 per session
    const int port = std::stoi(server.BaseUrl().substr(server.BaseUrl().rfind(':') + 1));
    const int players = 8;
    std::vector<std::string> tokens;
    for (int i = 0; i < players; ++i) tokens.push_back(server.Player("Player" + std::to_string(i), 0).first);
    const std::string flooder = server.Player("Flooder", 0).first;

    // Each player asks for its own page five times a second, each from its own address.
    const auto playersRun = [&](std::chrono::milliseconds length, std::vector<double>& latencies,
                                Tally& tally) {
        std::vector<std::vector<double>> each(players);
        std::vector<std::thread> threads;
        for (int i = 0; i < players; ++i)
            threads.emplace_back([&, i] {
                RawClient client(port, "127.0.0." + std::to_string(10 + i));
                const auto until = std::chrono::steady_clock::now() + length;
                while (std::chrono::steady_clock::now() < until) {
                    const auto start = std::chrono::steady_clock::now();
                    const auto a = client.Exchange(RawClient::Request("GET", "/v1/me", "", tokens[i]));
                    each[i].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count());
                    tally.Count(a);
                    if (!a) return;
                    std::this_thread::sleep_until(start + std::chrono::milliseconds(200));
                }
            });
        for (auto& t : threads) t.join();
        for (const auto& e : each) latencies.insert(latencies.end(), e.begin(), e.end());
    };

    std::vector<double> quiet, flooded;
    Tally quietTally, floodedTally, byAddress, byToken;
    playersRun(std::chrono::milliseconds(2000), quiet, quietTally);

    std::atomic<bool> stop{false};
    const auto floodStarted = std::chrono::steady_clock::now();
    std::vector<std::thread> flood;
    // From one address, as fast as answers come, on four connections (a bounded number each).
    for (int i = 0; i < 4; ++i)
        flood.emplace_back([&] {
            RawClient client(port, "127.0.0.2");
            for (int sent = 0; !stop && sent < 25000; ++sent) {
                const auto a = client.Exchange(RawClient::Request("GET", "/v1/tournaments"));
                byAddress.Count(a);
                if (!a) return;
            }
        });
    // One session from four addresses, each under its address's limit, together far over the session's.
    for (int i = 0; i < 4; ++i)
        flood.emplace_back([&, i] {
            RawClient client(port, "127.0.0." + std::to_string(3 + i));
            while (!stop) {
                const auto start = std::chrono::steady_clock::now();
                const auto a = client.Exchange(RawClient::Request("GET", "/v1/me", "", flooder));
                byToken.Count(a);
                if (!a) return;
                std::this_thread::sleep_until(start + std::chrono::milliseconds(25));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    playersRun(std::chrono::milliseconds(3000), flooded, floodedTally);
    stop = true;
    for (auto& t : flood) t.join();
    const double floodSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStarted).count();

    EXPECT_GT(byAddress.limited, 0);
    EXPECT_EQ(byAddress.other, 0);
    EXPECT_EQ(byAddress.limitedWithoutRetryAfter, 0);
    EXPECT_GT(byToken.limited, 0);
    EXPECT_EQ(byToken.other, 0);
    EXPECT_EQ(byToken.limitedWithoutRetryAfter, 0);
    // The session's limit is its own: its burst and its rate got through, not the four addresses' sum.
    EXPECT_LE(byToken.ok, 60 + 20 * floodSeconds + 5);
    for (Tally* t : {&quietTally, &floodedTally}) {
        EXPECT_GE(t->ok, players * 2);
        EXPECT_EQ(t->limited, 0);
        EXPECT_EQ(t->other, 0);
    }
    std::printf("flood: %d answered 429 and %d answered 200 from one address; one session: %d 429, %d 200\n",
                byAddress.limited.load(), byAddress.ok.load(), byToken.limited.load(), byToken.ok.load());
    std::printf(
        "the other %d players' GET /v1/me: p50 %.2f ms, p99 %.2f ms, max %.2f ms without the flood (%zu "
        "requests); "
        "p50 %.2f ms, p99 %.2f ms, max %.2f ms during it (%zu requests)\n",
        players, Percentile(quiet, 0.5), Percentile(quiet, 0.99), Percentile(quiet, 1), quiet.size(),
        Percentile(flooded, 0.5), Percentile(flooded, 0.99), Percentile(flooded, 1), flooded.size());
}

}  // namespace
