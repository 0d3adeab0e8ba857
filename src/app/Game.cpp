#include "app/Game.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/ControlServer.h"
#include "app/FramePacer.h"
#include "app/InvariantChecker.h"
#include "app/Verifier.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/NullAudio.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/io/DataFolder.h"
#include "platform/io/ImageDecoder.h"
#include "platform/io/MemoryPreferencesStore.h"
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
#include "board/Board.h"
#include "board/ItemGroupView.h"
#include "board/ItemView.h"
#include "board/ItemViewManager.h"
#include "board/SpotView.h"
#include "score/ScoreView.h"
#include "screen/MessageBox.h"
#include "screen/PausePanel.h"
#include "screen/TutorialPanel.h"
#include "platform/ui/Canvas.h"
#include "app/AutoplayBot.h"
#include "visual/AndroidBackButton.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/SdlEventPump.h"
#include "scenes/GameScenes.h"

namespace tess {

namespace {

// Replaces the silent backend a window starts with by the audio device, handing the music over.
void OpenAudioDevice() {
    auto* silent = dynamic_cast<NullAudio*>(&AudioBackend::Current());
    if (!silent) return;
    std::unique_ptr<AudioBackend> device = SdlMixerAudio::OpenOrSilent();
    silent->HandOver(*device);
    AudioBackend::Install(std::move(device));
}

}  // namespace


Game::Game(Options options) : options_(std::move(options)) {
    Log::SetVerbose(options_.verbose);
    if (options_.replay) {
        std::string error;
        auto log = InputLog::Load(*options_.replay, error);
        if (!log) throw std::runtime_error(error);
        replay_ = std::make_unique<InputLog>(std::move(*log));
        // A replay runs exactly as the recorded run did.
        options_.seed = replay_->GetHeader().seed;
        options_.dev = replay_->GetHeader().dev;
        options_.fps = replay_->GetHeader().fps;
    }
    // One seed for the engine and the local tournament, fixed up front so a recording can name it.
    seed_ = options_.seed.value_or(static_cast<uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count() & 0xffffffffffffULL));
    engine_ = std::make_unique<Engine>(seed_);
    events_ = std::make_unique<EventSystem>(*engine_);
    SetUpServices();
    RegisterScenes();
    RegisterStateSections();
    // Scene loads are where the preferences' disk work goes, unseen.
    engine_->AddStage(&checkpoints_);
    // The back key on Home leaves the game.
    AndroidBackButton::quitApplication = [this] { Finish(); };
}

Game::~Game() {
    AndroidBackButton::ResetForTests();
    if (recording_) recording_->Finish(engine_->FrameCount());
    Trace::Close();
    // Scenes first (their behaviours may still talk to services), then the services.
    canvas_.reset();
    engine_->RemoveStage(&checkpoints_);
    events_.reset();
    engine_.reset();
    backend_.reset();
    AudioBackend::Install(nullptr);
    ImageDecoder::SetDeferDecoding(false);
    TournamentPlatform::Install(nullptr);
    SocialSdk::Install(nullptr);
    AnalyticsService::Install(nullptr);
    PreferencesStore::Install(nullptr);
    if (!sandbox_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(sandbox_, ec);
    }
}

void Game::SetUpServices() {
    std::optional<std::filesystem::path> rulesFile;
    if (options_.rules) rulesFile = *options_.rules;
    std::filesystem::path dataDir;
    if (replay_) {
        // A replay touches none of the player's files: preferences start as recorded, in memory, and
        // the tournament keeps its records in memory.
        auto prefs = std::make_unique<MemoryPreferencesStore>();
        for (const auto& [key, value] : replay_->GetHeader().prefs) {
            if (value.is_number_integer()) prefs->SetInt(key, value.get<int>());
            else if (value.is_number()) prefs->SetFloat(key, value.get<float>());
        }
        PreferencesStore::Install(std::move(prefs));
        sandbox_ = std::filesystem::temp_directory_path() / ("tessaroo-replay-" + std::to_string(::getpid()));
        std::filesystem::create_directories(sandbox_);
        if (replay_->GetHeader().rules) {
            rulesFile = sandbox_ / "rules.json";
            std::ofstream(*rulesFile) << replay_->GetHeader().rules->dump();
        }
        SocialSdk::Install(std::make_unique<LocalSocialSdk>(std::make_shared<EventLog>()));
        AnalyticsService::Install(std::make_unique<LocalAnalyticsService>(std::make_shared<EventLog>()));
        DeviceInfo::Install(nullptr);
    } else {
        dataDir = DataFolder::Resolve(options_.dataDir ? std::optional<std::filesystem::path>(*options_.dataDir)
                                                       : std::nullopt);
        PreferencesStore::Install(SqlitePreferencesStore::Open(DataFolder::PreferencesFile(dataDir)));
        auto events = std::make_shared<EventLog>(dataDir / EventLog::FileName);
        SocialSdk::Install(std::make_unique<LocalSocialSdk>(events));
        AnalyticsService::Install(std::make_unique<LocalAnalyticsService>(events));
        DeviceInfo::Install(DeviceInfo::LoadOrCreate(dataDir));
    }
    if (options_.trace) Trace::Open(*options_.trace);
    if (options_.checkInvariants) checker_ = std::make_unique<InvariantChecker>();
    {
        InputLog::Header header;
        header.seed = seed_;
        header.dev = options_.dev;
        header.fps = options_.fps;
        if (rulesFile) {
            std::ifstream in(*rulesFile);
            auto rules = nlohmann::json::parse(in, nullptr, false);
            if (!rules.is_discarded()) header.rules = rules;
        }
        PreferencesStore& prefs = PreferencesStore::Current();
        for (const auto& [key, type] : InputLog::TrackedPreferences()) {
            if (!prefs.HasKey(key)) continue;
            if (type == 'i') header.prefs[key] = prefs.GetInt(key);
            else header.prefs[key] = prefs.GetFloat(key);
        }
        if (options_.record) {
            recording_ = std::make_unique<InputLog>();
            if (!recording_->OpenForWriting(*options_.record, header)) recording_.reset();
        }
        if (!replay_) {
            session_ = std::make_unique<InputLog>();
            session_->OpenInMemory(header);
        }
    }

    if (options_.dev) {
        TournamentPlatform::Install(nullptr);
    } else {
        LocalTournamentOptions local;
        local.dataFolder = dataDir;
        // Without --seed every match draws a fresh seed; a replay plays the seeds its log recorded.
        local.seed = options_.seed;
        if (replay_) local.recordedSeeds = replay_->MatchSeeds();
        local.onMatchSeed = [this](uint64_t seed) {
            if (recording_) recording_->RecordMatchSeed(seed);
            if (session_) session_->RecordMatchSeed(seed);
        };
        if (session_) local.matchLog = [this] { return SessionLog(); };
        if (!replay_ && !options_.verifierBinary.empty())
            local.verifier = [binary = options_.verifierBinary](const std::string& log) {
                return Verifier::ScoreInSubprocess(binary, log);
            };
        local.rulesFile = rulesFile;
        auto platform = std::make_unique<LocalTournamentPlatform>(local);
        platform->SetScreens(std::make_unique<LocalPlatformView>(*engine_, *platform));
        TournamentPlatform::Install(std::move(platform));
    }
    // Headless runs draw only when a screenshot asks: pictures are decoded then, not when loaded.
    ImageDecoder::SetDeferDecoding(options_.headless);
    // A window opens the audio device after its first frame (opening it takes tens of milliseconds);
    // until then the silent backend keeps the music's state and hands it over.
    AudioBackend::Install(std::make_unique<NullAudio>());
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
    report_.Add("board", [this](nlohmann::json& s) {
        Engine& engine = *engine_;
        auto reference = [](Vec3 world) {
            Vec2 r = Canvas::WorldToReference(world.XY());
            return std::pair{std::round(r.x * 10) / 10, std::round(r.y * 10) / 10};
        };
        if (MessageBox* banner = engine.FindObjectOfType<MessageBox>()) s["message"] = banner->LabelText();
        if (ScoreView* score = engine.FindObjectOfType<ScoreView>()) s["scoreShown"] = score->ShownScore();
        Board* board = engine.FindObjectOfType<Board>();
        if (!board) return;
        nlohmann::json cells = nlohmann::json::array();
        for (SpotView* spot : board->spots) {
            auto [x, y] = reference(spot->transform().Position());
            cells.push_back({{"c", int(spot->position.x)}, {"r", int(spot->position.y)}, {"busy", spot->isBusy},
                             {"disabled", spot->isDisabled}, {"x", x}, {"y", y},
                             {"highlight", spot->IsHighlighted()}, {"preview", spot->canBeCollected}});
        }
        s["cells"] = std::move(cells);
        nlohmann::json tray = nlohmann::json::array();
        if (board->itemViewManager)
            for (ItemGroupView* piece : board->itemViewManager->items) {
                // A piece handed to the board is no longer the player's, though shown until it lands.
                if (!piece->gameObject().ActiveInHierarchy() || !piece->InTray()) continue;
                auto [x, y] = reference(piece->transform().Position());
                nlohmann::json tiles = nlohmann::json::array();
                std::string color;
                for (ItemView* tile : piece->items) {
                    tiles.push_back({{"offset1", {int(tile->offset1.x), int(tile->offset1.y)}},
                                     {"offset2", {int(tile->offset2.x), int(tile->offset2.y)}}});
                    color = std::to_string(tile->colorIndex);
                }
                tray.push_back({{"id", piece->pieceId}, {"anchor", piece->spotIndex}, {"x", x}, {"y", y},
                                {"dragged", piece->IsActive()},
                                {"color", piece->items.empty() ? -1 : piece->items.front()->colorIndex},
                                {"shape", piece->configIndex}, {"tiles", std::move(tiles)}});
            }
        s["tray"] = std::move(tray);
    });
    report_.Add("panels", [this](nlohmann::json& s) {
        TutorialPanel* tutorial = engine_->FindObjectOfType<TutorialPanel>();
        s["tutorial"] = {{"visible", tutorial && tutorial->Visible()},
                         {"slide", tutorial ? tutorial->CurrentSlideIndex() : 0}};
        PausePanel* pause = engine_->FindObjectOfType<PausePanel>();
        s["pause"] = {{"visible", pause && pause->Visible()}};
    });
    report_.Add("platform", [](nlohmann::json& s) {
        TournamentPlatform& platform = TournamentPlatform::Current();
        std::string screen = "none";
        if (auto* local = dynamic_cast<LocalTournamentPlatform*>(&platform)) screen = std::string(local->Screen());
        s["platform"] = {{"kind", platform.Kind()}, {"screen", screen}, {"matchInProgress", platform.MatchInProgress()}};
    });
}

Input& Game::CurrentInput() { return events_->input(); }

namespace {
// Input logs keep pointer and touch positions in reference pixels, so a run recorded in a window (or a
// browser page) of any size replays anywhere, headless included. Fills out and returns it.
const std::vector<InputEvent>& InReferencePixels(const Input& input, const std::vector<InputEvent>& events,
                                                 std::vector<InputEvent>& out) {
    out = events;
    for (InputEvent& e : out)
        if (e.kind == InputEvent::Kind::Pointer || e.kind == InputEvent::Kind::Touch)
            e.position = input.ScreenToReference(e.position);
    return out;
}
}  // namespace

void Game::StepOnce() {
    const int64_t next = engine_->FrameCount() + 1;
    if (replay_) {
        if (next > replay_->LastFrame()) {
            finished_ = true;
            return;
        }
        if (const InputLog::Frame* f = replay_->FrameFor(next)) {
            if (f->appPaused) engine_->SetApplicationPaused(*f->appPaused);
            for (InputEvent e : f->events) {
                if (e.kind == InputEvent::Kind::Pointer || e.kind == InputEvent::Kind::Touch)
                    e.position = CurrentInput().ReferenceToScreen(e.position);
                CurrentInput().Push(std::move(e));
            }
        }
    }
    inStep_ = true;
    engine_->Step(1.0 / options_.fps);
    inStep_ = false;
    if (recording_ || session_) {
        const std::vector<InputEvent>& events = InReferencePixels(CurrentInput(), CurrentInput().FrameEvents(), loggedEvents_);
        if (recording_) recording_->RecordFrame(engine_->FrameCount(), events, pendingAppPause_);
        if (session_) session_->RecordFrame(engine_->FrameCount(), events, pendingAppPause_);
    }
    pendingAppPause_.reset();
    if (checker_ && !violation_)
        if (auto v = checker_->AfterFrame(*engine_)) {
            violation_ = "invariant violated at " + *v;
            Log::Error(*violation_);
            finished_ = true;
        }
}

std::string Game::SessionLog() const {
    if (!session_) return {};
    // Asked for in the middle of a frame (a submission), the log must hold that frame's input too.
    if (!inStep_) return session_->Snapshot(engine_->FrameCount());
    std::vector<InputEvent> events;
    return session_->Snapshot(engine_->FrameCount(),
                              InputLog::FrameLine(engine_->FrameCount(),
                                                  InReferencePixels(events_->input(), events_->input().FrameEvents(), events),
                                                  pendingAppPause_));
}

void Game::SetApplicationPaused(bool paused) {
    if (engine_->ApplicationPaused() == paused) return;
    engine_->SetApplicationPaused(paused);
    pendingAppPause_ = paused;
}

std::string Game::FlushRecording() {
    if (!recording_ || !options_.record) return {};
    recording_->Flush();
    return *options_.record;
}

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
    int code = 0;
    if (options_.control) {
        ControlServer server(*this);
        code = server.Serve(std::cin, std::cout);
    } else {
        code = options_.headless ? RunHeadless() : RunWindow();
    }
    return violation_ ? 3 : code;
}

int Game::RunHeadless() {
    int64_t frames = options_.frames;
    if (frames < 0) frames = replay_ ? replay_->LastFrame() : options_.screenshot ? options_.atFrame : 600;
    bool shot = false;
    std::unique_ptr<AutoplayBot> bot;
    if (options_.autoplay) {
        bot = std::make_unique<AutoplayBot>(seed_ ^ 0x9e3779b97f4a7c15ULL);
        if (options_.frames < 0) frames = INT64_MAX;  // until the bot is done
    }
    while (engine_->FrameCount() < frames && !finished_) {
        if (bot && !bot->Tick(*this)) break;
        StepOnce();
        if (options_.screenshot && !shot && engine_->FrameCount() >= options_.atFrame) {
            if (!Screenshot(*options_.screenshot)) return 1;
            shot = true;
        }
    }
    if (options_.screenshot && !shot && !Screenshot(*options_.screenshot)) return 1;
    std::cout << "tessaroo: " << engine_->FrameCount() << " frames, scene " << engine_->ActiveSceneName()
              << ", high score " << Data::HighScore() << '\n';
    return 0;
}

bool Game::OpenWindow() {
    auto window = std::make_unique<SdlWindowRenderer>(options_.windowWidth, options_.windowHeight);
    if (!window->Ok()) {
        Log::Error("no window could be opened; run with --headless to play without one");
        return false;
    }
    SdlWindowRenderer* win = window_ = window.get();
    backend_ = std::move(window);
    canvas_ = std::make_unique<CanvasRenderer>(*backend_);
    engine_->AddStage(canvas_.get());
    CanvasRenderer* canvas = canvas_.get();
    CurrentInput().SetScreenMapping({[canvas](Vec2 s) { return canvas->GetScreen().ScreenToReference(s); },
                                     [canvas](Vec2 r) { return canvas->GetScreen().ReferenceToScreen(r); }});
    pump_ = std::make_unique<SdlEventPump>([win] { return win->Height(); }, [win] { return win->Width(); },
                                           [win] { return win->PixelsPerPoint(); });
    if (options_.autoplay) windowBot_ = std::make_unique<AutoplayBot>(seed_ ^ 0x9e3779b97f4a7c15ULL);
    return true;
}

bool Game::WindowFrame(int steps) {
    if (finished_ || !pump_) return false;
    if (windowBot_ && !windowBot_->Tick(*this)) windowBot_.reset();
    if (!pump_->Pump(CurrentInput(), [this](bool paused) { SetApplicationPaused(paused); })) return false;
    // The first frame is on screen: now the audio device.
    if (!audioOpened_ && engine_->FrameCount() >= 1) {
        OpenAudioDevice();
        audioOpened_ = true;
    }
    for (; steps > 0 && !finished_; --steps) {
        StepOnce();
        // In a window the screenshot is what the window itself shows.
        if (options_.screenshot && engine_->FrameCount() == options_.atFrame && !backend_->WritePng(*options_.screenshot))
            Log::Error("could not write the screenshot " + *options_.screenshot);
        if (options_.frames >= 0 && engine_->FrameCount() >= options_.frames) return false;
    }
    return !finished_;
}

void Game::CloseWindow() {
    if (canvas_) engine_->RemoveStage(canvas_.get());
    pump_.reset();
    windowBot_.reset();
}

int Game::RunWindow() {
    if (!OpenWindow()) return 1;
    FramePacer pacer(FramePacer::Clock::now(), options_.fps);
    while (WindowFrame(pacer.Steps(engine_->targetFrameRate))) {
        const auto now = FramePacer::Clock::now();
        const auto next = pacer.Next(now, engine_->targetFrameRate);
        if (next > now) std::this_thread::sleep_until(next);
    }
    CloseWindow();
    return 0;
}

}  // namespace tess
