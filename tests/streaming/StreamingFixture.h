#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/WebRequest.h"
#include "platform/render/PngFile.h"
#include "streaming/StreamSpriteLoader.h"
#include "support/EngineFixture.h"
#include "support/TempFolder.h"

namespace tess::test {

// A fresh assets folder per test (TESS_ASSETS_DIR points at it), with streaming/ inside, and a host
// behaviour to run loads on.
class StreamingFixture : public EngineFixture {
protected:
    StreamingFixture() {
        assets = root / "assets";
        streaming = assets / "streaming";
        std::filesystem::create_directories(streaming);
        const char* old = getenv("TESS_ASSETS_DIR");
        hadAssetsDir = old != nullptr;
        if (old) savedAssetsDir = old;
        SetAssetsDir(assets.string());
        ServiceContext::ResetStatics();
        host = Spawn<Host>("host");
    }

    ~StreamingFixture() override {
        // Workers may still be finishing a cancelled transfer; let them go before the folder does.
        WaitForWorkers();
        ServiceContext::ResetStatics();
        if (hadAssetsDir)
            setenv("TESS_ASSETS_DIR", savedAssetsDir.c_str(), 1);
        else
            unsetenv("TESS_ASSETS_DIR");
    }

    static void SetAssetsDir(const std::string& dir) { setenv("TESS_ASSETS_DIR", dir.c_str(), 1); }

    static void WaitForWorkers() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (WebRequest::InFlight() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // A w x h PNG of one colour.
    static void WritePng(const std::filesystem::path& file, int w, int h, uint8_t red = 200) {
        std::filesystem::create_directories(file.parent_path());
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = red;
            rgba[i + 1] = 40;
            rgba[i + 2] = 90;
            rgba[i + 3] = 255;
        }
        ASSERT_TRUE(PngFile::Write(file.string(), w, h, rgba)) << file;
    }
    static std::string ReadBytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // What one single load reported.
    struct Outcome {
        int loaded = 0;
        int failed = 0;
        std::shared_ptr<Sprite> sprite;
    };

    RoutineHandle StartLoad(const std::string& path, std::shared_ptr<Outcome> out, bool withFailure = true) {
        StreamSpriteLoader::FailedCallback onFailed;
        if (withFailure) onFailed = [out] { ++out->failed; };
        return host->StartCoroutine(StreamSpriteLoader::Load(
            path,
            [out](std::shared_ptr<Sprite> s) {
                ++out->loaded;
                out->sprite = std::move(s);
            },
            onFailed));
    }

    // A local load: completes within the step that starts it.
    Outcome LoadNow(const std::string& path, bool withFailure = true) {
        auto out = std::make_shared<Outcome>();
        RoutineHandle handle = StartLoad(path, out, withFailure);
        EXPECT_FALSE(handle.IsRunning()) << path << " should load within its first step";
        return *out;
    }

    // Steps frames (with a short real pause, as downloads run on real threads) until done() holds.
    bool StepUntil(const std::function<bool()>& done, double wallSeconds = 15) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    TempFolder folder;  // first, so it outlives the paths below and goes after the fixture's workers
    std::filesystem::path root = folder.Path();
    std::filesystem::path assets, streaming;
    Host* host = nullptr;
    LogCapture log;

private:
    bool hadAssetsDir = false;
    std::string savedAssetsDir;
};

}  // namespace tess::test
