#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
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

// What a fresh process sees around its first download; the reason on standard error, and 0 if all held.
int FirstDownloadInAFreshProcess() {
    if (Mapped("libcurl")) {
        std::cerr << "loaded before any download\n";
        return 1;
    }
    auto request = WebRequest::Get("https://127.0.0.1:9/none");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request->Poll() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!request->Done()) {
        std::cerr << "the refused download never ended\n";
        return 2;
    }
    if (request->response().ok || request->response().error.empty()) {
        std::cerr << "a refused connection was not reported as an error\n";
        return 3;
    }
    if (!Mapped("libcurl")) {
        std::cerr << "not loaded by the download\n";
        return 4;
    }
    return 0;
}

// A run that downloads nothing never loads the download library and the TLS stack behind it; the
// first download loads it and still works (here: a refused connection, reported as an error). Once
// loaded it stays for the process, so this runs in a new process of its own (re-executed, not forked
// from this one), which also lets the test run again in one process.
TEST(WebRequestLoadingTest, TheDownloadLibraryIsLoadedByTheFirstDownloadOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FirstDownloadInAFreshProcess()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tess
