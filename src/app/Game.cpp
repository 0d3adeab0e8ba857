#include "app/Game.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/ControlServer.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/NullAudio.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/io/DataFolder.h"
#include "platform/io/PreferencesStore.h"
#include "platform/io/SqlitePreferencesStore.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/SdlWindowRenderer.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/DeviceInfo.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/LocalAnalyticsService.h"
#include "platform/sdk/LocalSocialSdk.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/sdk/SocialSdk.h"
#include "platform/sdk/TournamentPlatform.h"
#include "match/Data.h"
#include "scenes/LocalPlatformView.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/SdlEventPump.h"
#include "scenes/GameScenes.h"

namespace tess {

Game::Game(Options options) : options_(std::move(options)) {
    Log::SetVerbose(options_.verbose);
    engine_ = std::make_unique<Engine>(options_.seed.value_or(static_cast<uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count())));
    events_ = std::make_unique<EventSystem>(*engine_);
    SetUpServices();
    RegisterScenes();
    RegisterStateSections();
}

Game::~Game() {
    Trace::Close();
    // Scenes first (their behaviours may still talk to services), then the services.
    canvas_.reset();
    events_.reset();
    engine_.reset();
    backend_.reset();
    AudioBackend::Install(nullptr);
    TournamentPlatform::Install(nullptr);
    SocialSdk::Install(nullptr);
    AnalyticsService::Install(nullptr);
    PreferencesStore::Install(nullptr);
}

void Game::SetUpServices() {
    auto dataDir = DataFolder::Resolve(options_.dataDir ? std::optional<std::filesystem::path>(*options_.dataDir)
                                                        : std::nullopt);
    PreferencesStore::Install(SqlitePreferencesStore::Open(DataFolder::PreferencesFile(dataDir)));
    if (options_.trace) Trace::Open(*options_.trace);

    auto events = std::make_shared<EventLog>(dataDir / EventLog::FileName);
    SocialSdk::Install(std::make_unique<LocalSocialSdk>(events));
    AnalyticsService::Install(std::make_unique<LocalAnalyticsService>(events));
    DeviceInfo::Install(DeviceInfo::LoadOrCreate(dataDir));

    if (options_.dev) {
        TournamentPlatform::Install(nullptr);
    } else {
        LocalTournamentOptions local;
        local.dataFolder = dataDir;
        local.seed = options_.seed;
        if (options_.rules) local.rulesFile = *options_.rules;
        auto platform = std::make_unique<LocalTournamentPlatform>(local);
        platform->SetScreens(std::make_unique<LocalPlatformView>(*engine_, *platform));
        TournamentPlatform::Install(std::move(platform));
    }
    AudioBackend::Install(options_.headless ? std::unique_ptr<AudioBackend>(std::make_unique<NullAudio>())
                                            : SdlMixerAudio::OpenOrSilent());
}

void Game::RegisterScenes() { GameScenes::Register(*engine_); }

void Game::RegisterStateSections() {
    report_.Add("match", [](nlohmann::json& s) {
        s["score"] = Data::Score();
        s["highScore"] = Data::HighScore();
        s["timeLeft"] = Data::TimeLeft();
        s["trashesLeft"] = Data::TrashesLeft();
        s["shufflesLeft"] = Data::ShufflesLeft();
        s["bombsLeft"] = Data::BombsLeft();
        s["gamePaused"] = Data::GamePaused();
        s["gameStarted"] = Data::GameStarted();
        s["collectionStreak"] = Data::CollectionStreak();
    });
    report_.Add("platform", [](nlohmann::json& s) {
        TournamentPlatform& platform = TournamentPlatform::Current();
        std::string screen = "none";
        if (auto* local = dynamic_cast<LocalTournamentPlatform*>(&platform)) screen = std::string(local->Screen());
        s["platform"] = {{"kind", platform.Kind()}, {"screen", screen}, {"matchInProgress", platform.MatchInProgress()}};
    });
}

Input& Game::CurrentInput() { return events_->input(); }

void Game::StepOnce() { engine_->Step(1.0 / options_.fps); }

void Game::StepFrames(int64_t frames) {
    for (int64_t i = 0; i < frames && !finished_; ++i) StepOnce();
}

void Game::PushPointer(InputAction action, Vec2 reference) {
    Input& input = CurrentInput();
    input.PushPointer(action, input.ReferenceToScreen(reference));
}

void Game::PushKey(InputAction action, const std::string& key) { CurrentInput().PushKey(action, key); }

nlohmann::json Game::State() { return report_.Build(*engine_); }

bool Game::Screenshot(const std::string& path) {
    OffscreenRenderer offscreen(ReferenceWidth, ReferenceHeight);
    if (!offscreen.Ok()) return false;
    CanvasRenderer renderer(offscreen);
    renderer.Render(*engine_);
    bool ok = offscreen.WritePng(path);
    if (!ok) Log::Error("could not write the screenshot " + path);
    return ok;
}

int Game::Run() {
    engine_->LoadSceneNow(0);
    if (options_.control) {
        ControlServer server(*this);
        return server.Serve(std::cin, std::cout);
    }
    return options_.headless ? RunHeadless() : RunWindow();
}

int Game::RunHeadless() {
    int64_t frames = options_.frames;
    if (frames < 0) frames = options_.screenshot ? options_.atFrame : 600;
    bool shot = false;
    while (engine_->FrameCount() < frames && !finished_) {
        StepOnce();
        if (options_.screenshot && !shot && engine_->FrameCount() >= options_.atFrame) {
            if (!Screenshot(*options_.screenshot)) return 1;
            shot = true;
        }
    }
    if (options_.screenshot && !shot && !Screenshot(*options_.screenshot)) return 1;
    std::cout << "tessaroo: " << engine_->FrameCount() << " frames, scene " << engine_->ActiveSceneName() << '\n';
    return 0;
}

int Game::RunWindow() {
    auto window = std::make_unique<SdlWindowRenderer>(options_.windowWidth, options_.windowHeight);
    if (!window->Ok()) {
        Log::Error("no window could be opened; run with --headless to play without one");
        return 1;
    }
    SdlWindowRenderer* win = window.get();
    backend_ = std::move(window);
    canvas_ = std::make_unique<CanvasRenderer>(*backend_);
    engine_->AddStage(canvas_.get());
    CanvasRenderer* canvas = canvas_.get();
    CurrentInput().SetScreenMapping({[canvas](Vec2 s) { return canvas->GetScreen().ScreenToReference(s); },
                                     [canvas](Vec2 r) { return canvas->GetScreen().ReferenceToScreen(r); }});
    SdlEventPump pump([win] { return win->Height(); }, [win] { return win->Width(); });

    using Clock = std::chrono::steady_clock;
    const auto frameTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options_.fps));
    auto next = Clock::now();
    while (!finished_) {
        if (!pump.Pump(CurrentInput(), *engine_)) break;
        StepOnce();
        // In a window the screenshot is what the window itself shows.
        if (options_.screenshot && engine_->FrameCount() == options_.atFrame && !backend_->WritePng(*options_.screenshot))
            Log::Error("could not write the screenshot " + *options_.screenshot);
        if (options_.frames >= 0 && engine_->FrameCount() >= options_.frames) break;
        next += frameTime;
        auto now = Clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else if (now - next > frameTime * 5)
            next = now;  // fell far behind (a stall): do not rush to catch up
    }
    engine_->RemoveStage(canvas_.get());
    return 0;
}

}  // namespace tess
