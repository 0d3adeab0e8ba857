// Tessaroo's entry point in a browser page: the same Game as on the desktop, with the player's files
// in the page's persistent storage, the frame loop driven by the browser, and the control protocol
// and the input log offered to the page's script (see src/platform/web/page.js).
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ControlServer.h"
#include "app/FramePacer.h"
#include "app/Game.h"
#include "app/Options.h"
#include "app/ServerAddress.h"
#include "app/WindowRun.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/web/BrowserPage.h"
#include "platform/web/FetchHttpClient.h"
#include "replay/InputLog.h"

namespace {

// The page's persistent folder: preferences, the tournament records and the event log.
constexpr const char* kDataFolder = "/tessaroo";
// Every visit records its input, so the page can hand the log over for a replay on the desktop.
constexpr const char* kInputLog = "/tmp/tessaroo-input.jsonl";

struct Page {
    tess::Options options;
    std::unique_ptr<tess::Game> game;
    std::unique_ptr<tess::WindowRun> window;
    std::unique_ptr<tess::ControlServer> control;
    bool over = false;
    bool firstFrameShown = false;  // the game asked to quit (the back key on Home): the last frame stays up
    std::optional<tess::FramePacer> pacer;  // game steps by the page's clock, from the first frame
    std::vector<double> workMs;  // main-thread time of the last frames that ran the game, ring buffer
    size_t workNext = 0;
    std::string answer;  // the last string handed to the page; lives until the next call
};

Page& ThePage() {
    static Page page;
    return page;
}

tess::FramePacer::Clock::time_point PageTime(double seconds) {
    using Clock = tess::FramePacer::Clock;
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// The page plays on the server its `server` parameter names (when the page may talk to it), or on the
// tessaroo-server it came from; otherwise on the local tournament, as a desktop without --server.
void ChooseServer(tess::Options& options) {
    if (options.dev) return;
    const std::string given = tess::BrowserPage::ServerParameter();
    const std::string origin = tess::BrowserPage::Origin();
    if (!given.empty()) {
        std::string why;
        const std::string server = tess::ServerAddress::ForPage(origin, given, why);
        if (server.empty()) {
            std::fprintf(stderr, "tessaroo: the server address %s is not used: %s\n", given.c_str(),
                         why.c_str());
            return;
        }
        options.server = server;
    } else if (tess::BrowserPage::ServedByServer()) {
        options.server = origin;
    }
    if (options.server) options.httpClient = [] { return std::make_unique<tess::FetchHttpClient>(); };
}

void Frame(double now) {
    Page& page = ThePage();
    if (!page.game) {
        // Nothing may open the data folder's files before the stored ones are back, and the tournament
        // is the server's or the local one from the first frame on.
        if (!tess::BrowserPage::DataFolderReady() || !tess::BrowserPage::ServerChosen()) return;
        ChooseServer(page.options);
        try {
            page.game = std::make_unique<tess::Game>(page.options);
            page.game->GetEngine().LoadSceneNow(0);
            page.window = std::make_unique<tess::WindowRun>(*page.game);
            if (!page.window->Opened()) page.over = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tessaroo: %s\n", e.what());
            page.over = true;
        }
        page.control = std::make_unique<tess::ControlServer>(*page.game);
        page.pacer.emplace(PageTime(now), page.options.fps);
        EM_ASM({
            Module.tessaroo.started = true;
            Module.tessaroo.whenStarted();
        });
        return;
    }
    if (page.over) return;
    const double start = emscripten_get_now();
    // As many steps as the page's clock ran (a slow phone's match lasts as long as anyone's), drawn once.
    const int due = page.pacer->Steps(PageTime(now));
    if (!page.window->Frame(due)) page.over = true;
    if (due > 0 && !page.firstFrameShown) {
        page.firstFrameShown = true;
        EM_ASM({ Module.tessaroo.firstFrameAt = performance.now(); });
    }
    if (due > 0) EM_ASM({ Module.tessaroo.frameDrawn(); });
    tess::BrowserPage::SyncDataFolder();
    if (due > 0) {
        constexpr size_t kKept = 600;
        const double ms = emscripten_get_now() - start;
        if (page.workMs.size() < kKept)
            page.workMs.push_back(ms);
        else
            page.workMs[page.workNext] = ms;
        page.workNext = (page.workNext + 1) % kKept;
    }
}

}  // namespace

extern "C" {

// One line of the desktop's --control protocol; the answer line stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* tess_web_control(const char* line) {
    Page& page = ThePage();
    if (!page.game || !page.control) {
        page.answer = R"({"ok":false,"error":"the game is still starting"})";
    } else {
        bool quit = false;  // a page cannot be quit from inside; the command is answered and ignored
        page.answer = page.control->Handle(line ? line : "", quit).dump();
        tess::BrowserPage::SyncDataFolder();
    }
    return page.answer.c_str();
}

// The page went to the background. A hidden page gets no animation frames, so the game is paused and
// given one frame now, as a phone's application is told at once; coming back is an ordinary window
// event in the next frame.
EMSCRIPTEN_KEEPALIVE void tess_web_hidden() {
    Page& page = ThePage();
    if (!page.game || page.over) return;
    page.game->SetApplicationPaused(true);
    page.game->StepOnce();
    tess::BrowserPage::SyncDataFolder();
}

// The page asks the game to pause (1) or lets it go on (0), as a phone tells an application that goes
// to the background and comes back: the phone held sideways. Recorded with the frame's input.
EMSCRIPTEN_KEEPALIVE void tess_web_set_paused(int paused) {
    Page& page = ThePage();
    if (!page.game || page.over) return;
    page.game->SetApplicationPaused(paused != 0);
}

// The input log recorded so far, closed with the current frame, as --replay reads it.
EMSCRIPTEN_KEEPALIVE const char* tess_web_input_log() {
    Page& page = ThePage();
    page.answer.clear();
    if (page.game) {
        const std::string file = page.game->FlushRecording();
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        page.answer = text.str();
        if (!page.answer.empty())
            page.answer += tess::InputLog::EndLine(page.game->GetEngine().FrameCount()) + "\n";
    }
    return page.answer.c_str();
}

// The game's trace of this visit so far (what --trace writes), one JSON line per event.
EMSCRIPTEN_KEEPALIVE const char* tess_web_trace() {
    Page& page = ThePage();
    page.answer.clear();
    for (const std::string& line : tess::Trace::Captured()) page.answer += line + "\n";
    return page.answer.c_str();
}

// Main-thread time per animation frame that ran the game, over the last frames (up to 600).
EMSCRIPTEN_KEEPALIVE const char* tess_web_frame_times() {
    Page& page = ThePage();
    std::vector<double> sorted = page.workMs;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double ms : sorted) total += ms;
    nlohmann::json stats = {{"frames", sorted.size()}};
    if (!sorted.empty()) {
        stats["meanMs"] = total / double(sorted.size());
        stats["p95Ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
        stats["maxMs"] = sorted.back();
    }
    page.answer = stats.dump();
    return page.answer.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
    Page& page = ThePage();
    // The page passes its address's arguments (e.g. ?arg=--seed&arg=7); the rest is fixed here.
    if (auto code = tess::Options::Parse(argc, argv, page.options)) return *code;
    page.options.headless = false;
    page.options.control = false;
    page.options.dataDir = kDataFolder;
    page.options.record = kInputLog;
    tess::Trace::Capture(true);
    tess::BrowserPage::MountDataFolder(kDataFolder);
    tess::BrowserPage::ChooseServer();
    tess::BrowserPage::RunFrames(&Frame);
}
