#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/io/WebRequest.h"

namespace tess {
namespace {

bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos) return true;
    return false;
}

// A run that downloads nothing never loads the download library and the TLS stack behind it; the
// first download loads it and still works (here: a refused connection, reported as an error).
TEST(WebRequestLoadingTest, TheDownloadLibraryIsLoadedByTheFirstDownloadOnly) {
    EXPECT_FALSE(Mapped("libcurl")) << "loaded before any download";
    auto request = WebRequest::Get("https://127.0.0.1:9/none");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request->Poll() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(request->Done());
    EXPECT_FALSE(request->response().ok);
    EXPECT_FALSE(request->response().error.empty());
    EXPECT_TRUE(Mapped("libcurl"));
}

}  // namespace
}  // namespace tess
