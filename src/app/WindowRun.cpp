#include "app/WindowRun.h"

#include <time.h>
#include <cstdlib>
#include <iostream>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/FramePacer.h"
#include "app/Game.h"
#include "art/ArtCache.h"
#include "art/ArtLibrary.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/NullAudio.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/SdlWindowRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/SdlEventPump.h"

namespace tess {

namespace {

// $XDG_CACHE_HOME/tessaroo, else ~/.cache/tessaroo; nullopt without either.
std::optional<std::filesystem::path> UserCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "tessaroo";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::filesystem::path(home) / ".cache" / "tessaroo";
    return std::nullopt;
}

// Replaces the silent backend a window starts with by the audio device, handing the music over.
void OpenAudioDevice() {
    auto* silent = dynamic_cast<NullAudio*>(&AudioBackend::Current());
    if (!silent) return;
    std::unique_ptr<AudioBackend> device = SdlMixerAudio::OpenOrSilent();
    silent->HandOver(*device);
    AudioBackend::Install(std::move(device));
}

}  // namespace

WindowRun::WindowRun(Game& game) : game_(game) {
    if (!game_.OpenWindow()) return;
    SdlWindowRenderer* win = game_.Window();
    pump_ = std::make_unique<SdlEventPump>([win] { return win->Height(); }, [win] { return win->Width(); },
                                           [win] { return win->PixelsPerPoint(); });
    if (game_.GetOptions().autoplay)
        bot_.emplace(AutoplayBot::ForRun(game_.GetOptions().autoplaySeed, game_.Seed()));
}

WindowRun::~WindowRun() {
    game_.CloseWindow();
}

bool WindowRun::Frame(int steps) {
    if (game_.Finished() || !pump_) return false;
    if (bot_ && !bot_->Tick(game_)) return false;  // its match is over, as in a headless run
    if (!game_.GetOptions().reportHeapCalls || !HeapCounter::Available()) return PumpAndStep(steps);
    // The frame as the player gets it (input, game steps, drawing, presenting); the bot's own work,
    // standing in for the player's finger, is left out.
    Engine& engine = game_.GetEngine();
    const int64_t before = engine.FrameCount();
    HeapCounter::Watch(true);
    const HeapCalls start = HeapCounter::SoFar();
    const bool more = PumpAndStep(steps);
    const HeapCalls calls = HeapCounter::SoFar() - start;
    HeapCounter::Watch(false);
    if (engine.FrameCount() == before) return more;  // nothing was drawn: only the input was read
    const std::string& scene = engine.ActiveSceneName();
    FrameHeapCalls& counted = drawnHeapCalls_[scene];
    ++counted.frames;
    counted.calls += calls;
    if (calls.all != 0) {
        ++counted.framesWithCalls;
        std::cout << "heap-calls frame " << engine.FrameCount() << " scene " << scene << " calls "
                  << calls.all << " sdl " << calls.sdl << '\n';
    }
    return more;
}

bool WindowRun::PumpAndStep(int steps) {
    Engine& engine = game_.GetEngine();
    const Options& options = game_.GetOptions();
    if (!pump_->Pump(game_.CurrentInput(), [this](bool paused) { game_.SetApplicationPaused(paused); }))
        return false;
    // The first frame is on screen: now the audio device.
    if (!audioOpened_ && engine.FrameCount() >= 1) {
        OpenAudioDevice();
        audioOpened_ = true;
    }
    for (; steps > 0 && !game_.Finished(); --steps) {
        // Only the frame's last step is drawn (and the one a screenshot asks for).
        const bool draw = steps == 1 || (options.screenshot && engine.FrameCount() + 1 == options.atFrame);
        game_.StepOnce(draw);
        if (options.reportFirstFrame && engine.FrameCount() == 1) {
            // Read by bench/window_startup.sh: the same clock the launcher took before the exec.
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::cout << "first-frame " << int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec << std::endl;
        }
        // In a window the screenshot is what the window itself shows.
        if (options.screenshot && engine.FrameCount() == options.atFrame &&
            !game_.Window()->WritePng(*options.screenshot))
            Log::Error("could not write the screenshot " + *options.screenshot);
        if (options.frames >= 0 && engine.FrameCount() >= options.frames) return false;
    }
    return !game_.Finished();
}

void WindowRun::ReportHeapCalls() const {
    if (!game_.GetOptions().reportHeapCalls) return;
    if (!HeapCounter::Available()) {
        std::cout << "heap-calls not counted in this build" << std::endl;
        return;
    }
    for (const auto& [scene, f] : drawnHeapCalls_)
        std::cout << "heap-calls scene " << scene << " frames " << f.frames << " frames-with-calls "
                  << f.framesWithCalls << " calls " << f.calls.all << " sdl " << f.calls.sdl << '\n';
    std::cout.flush();
}

int WindowRun::Run(Game& game) {
    // Without a display SDL falls back to drawing nowhere; a window nobody can see is no window.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        Log::Error("no window could be opened (no display); run with --headless to play without one");
        return 1;
    }
#ifdef __GLIBC__
    // Pictures, textures and the driver's buffers come and go in blocks of hundreds of kilobytes as
    // screens change. Above this size they get pages of their own, handed back when freed; glibc would
    // otherwise raise the limit after the first such block and keep later ones in the heap for good
    // (about 4 MB more at the peak, even when set only after the first frame).
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
    // Art drawn once is read back in later runs (and after its texture was dropped in this one).
    ArtCache::SetFolder(UserCacheFolder());
    // The first screen's art is drawn while the window and its renderer are being made, so the first
    // frame does not wait for it.
    std::thread prepareArt([] { ArtLibrary::Prepare({ArtId::LogoTessaroo, ArtId::BackgroundGradient}); });
    std::optional<WindowRun> window;
    window.emplace(game);
    prepareArt.join();
    if (!window->Opened()) return 1;
    Engine& engine = game.GetEngine();
    FramePacer pacer(FramePacer::Clock::now(), game.GetOptions().fps);
    while (!Game::StopSignal() && window->Frame(pacer.Steps(FramePacer::Clock::now()))) {
        const auto now = FramePacer::Clock::now();
        const auto next = pacer.Next(now, engine.targetFrameRate);
        if (next > now) std::this_thread::sleep_until(next);
    }
    window->ReportHeapCalls();
    return 0;
}

}  // namespace tess
