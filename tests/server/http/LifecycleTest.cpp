#include <sched.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "RunningServer.h"
#include "TestClient.h"

namespace tess::server::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

HttpHandler EchoPathApi(std::atomic<int>& calls) {
    return [&calls](const HttpRequest& request) {
        ++calls;
        return HttpResponse{200, "text/plain", request.path + "?" + request.query.at("n"), {}};
    };
}

// Many clients on one thread of asynchronous calls: all connect first, then each sends its requests one
// after another on its own connection. Every step has a deadline, so a server that leaves a connection
// unanswered ends the run with that connection marked unanswered.
class ManyClients {
public:
    ManyClients(uint16_t port, int connections, int requestsEach)
        : endpoint_(asio::ip::make_address("127.0.0.1"), port), requestsEach_(requestsEach) {
        for (int i = 0; i < connections; ++i) clients_.push_back(std::make_unique<Client>(ioc_, i));
    }

    // The number of connections whose every answer came back and matched its request.
    int Run() {
        for (auto& client : clients_) {
            client->stream.expires_after(kDeadline);
            client->stream.async_connect(endpoint_, [this](beast::error_code ec) {
                if (ec) return;
                if (++connected_ == static_cast<int>(clients_.size())) {
                    for (auto& each : clients_) Next(*each);
                }
            });
        }
        ioc_.run();
        int complete = 0;
        for (auto& client : clients_) complete += client->answered == requestsEach_;
        return complete;
    }

private:
    static constexpr std::chrono::seconds kDeadline{20};
    struct Client {
        Client(asio::io_context& ioc, int index) : stream(ioc), index(index) {}
        beast::tcp_stream stream;
        beast::flat_buffer buffer;
        Request request;
        Response response;
        int index;
        int answered = 0;
    };

    std::string Expected(const Client& client) const {
        return "/v1/c/" + std::to_string(client.index) + "?" + std::to_string(client.answered);
    }

    void Next(Client& client) {
        if (client.answered == requestsEach_) return;
        client.request =
            TestClient::MakeRequest(http::verb::get, "/v1/c/" + std::to_string(client.index) +
                                                         "?n=" + std::to_string(client.answered));
        client.request.prepare_payload();
        client.stream.expires_after(kDeadline);
        http::async_write(client.stream, client.request, [this, &client](beast::error_code ec, size_t) {
            if (ec) return;
            client.response = {};
            http::async_read(client.stream, client.buffer, client.response,
                             [this, &client](beast::error_code readError, size_t) {
                                 if (readError || client.response.body() != Expected(client)) return;
                                 ++client.answered;
                                 Next(client);
                             });
        });
    }

    asio::io_context ioc_;
    asio::ip::tcp::endpoint endpoint_;
    int requestsEach_;
    int connected_ = 0;
    std::vector<std::unique_ptr<Client>> clients_;
};

TEST(HttpServerLoad, TwoHundredConnectionsAtOnceAreAllAnswered) {
    std::atomic<int> calls = 0;
    HttpServerOptions options;
    options.threads = 2;  // far fewer threads than open connections
    RunningServer server(options, EchoPathApi(calls));
    EXPECT_EQ(ManyClients(server.Port(), 200, 3).Run(), 200);
    EXPECT_EQ(calls.load(), 600);
}

TEST(HttpServerStop, ReturnsWithClientsConnectedAndFinishesTheAnswerUnderWay) {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    HttpHandler api = [&](const HttpRequest& request) {
        if (request.path == "/v1/slow") {
            entered.set_value();
            released.wait();
        }
        return HttpResponse{200, "text/plain", "done " + request.path, {}};
    };
    HttpServerOptions options;
    options.readTimeout = std::chrono::minutes(5);  // only Stop() may end these connections
    options.idleTimeout = std::chrono::minutes(5);
    RunningServer server(options, api);
    std::vector<std::unique_ptr<TestClient>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<TestClient>(server.Port()));
        EXPECT_EQ(idle.back()->Exchange(TestClient::MakeRequest(http::verb::get, "/v1/hi")).result_int(),
                  200);
    }
    TestClient silent(server.Port());  // connected, never sends
    TestClient busy(server.Port());
    busy.Send(TestClient::MakeRequest(http::verb::get, "/v1/slow"));
    entered.get_future().wait();

    server.Server().Stop();
    release.set_value();
    Response response = busy.Receive();
    EXPECT_EQ(response.body(), "done /v1/slow");
    EXPECT_FALSE(response.keep_alive());
    EXPECT_TRUE(busy.ServerCloses());
    for (auto& client : idle) EXPECT_TRUE(client->ServerCloses());
    EXPECT_TRUE(silent.ServerCloses());
    EXPECT_TRUE(server.Finished());
}

TEST(HttpServerStop, WorksFromAHandlerAndBeforeRun) {
    std::atomic<HttpServer*> self = nullptr;
    RunningServer server({}, [&self](const HttpRequest&) {
        self.load()->Stop();
        return HttpResponse{200, "text/plain", "stopping", {}};
    });
    self = &server.Server();
    TestClient client(server.Port());
    EXPECT_EQ(client.Exchange(TestClient::MakeRequest(http::verb::post, "/v1/stop")).body(), "stopping");
    EXPECT_TRUE(server.Finished());

    HttpServer early({.port = 0}, nullptr);
    std::string error;
    ASSERT_TRUE(early.Listen(error)) << error;
    early.Stop();
    early.Run();  // returns: there is nothing left to serve
}

// The operator's signal stops the server from a thread of its own, and the server is destroyed as soon as
// Run() returns. Nothing of the stop may still be under way on that thread then: no connection may be
// released there after the server that served it is gone.
TEST(HttpServerStop, FromAnotherThreadLeavesNothingBehindOnThatThread) {
    // On one processor the server's threads, woken by the stop, run before the stopping thread goes on.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    struct Restore {
        cpu_set_t set;
        ~Restore() { sched_setaffinity(0, sizeof set, &set); }
    } restore{all};
    for (int round = 0; round < 40; ++round) {
        auto server = std::make_unique<HttpServer>(
            HttpServerOptions{.bind = "127.0.0.1", .port = 0, .threads = 2}, [](const HttpRequest&) {
                return HttpResponse{200, "text/plain", "hi", {}};
            });
        std::string error;
        ASSERT_TRUE(server->Listen(error)) << error;
        std::thread run([&] { server->Run(); });
        std::vector<std::unique_ptr<TestClient>> idle;
        for (int i = 0; i < 8; ++i) {
            idle.push_back(std::make_unique<TestClient>(server->Port()));
            ASSERT_EQ(idle.back()->Exchange(TestClient::MakeRequest(http::verb::get, "/v1/hi")).result_int(),
                      200);
        }
        std::thread signal([&server] { server->Stop(); });
        run.join();
        server.reset();
        signal.join();
    }
}

TEST(HttpServerListen, ATakenPortIsAClearError) {
    RunningServer first({}, nullptr);
    HttpServerOptions options;
    options.port = first.Port();
    HttpServer second(options, nullptr);
    std::string error;
    EXPECT_FALSE(second.Listen(error));
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(first.Port())), std::string::npos) << error;
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

}  // namespace
}  // namespace tess::server::test
