#include "app/Game.h"

#include <fcntl.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <signal.h>
#include <unistd.h>
#include <filesystem>
#include <iostream>

#include "app/InvariantChecker.h"
#include "app/MatchObserver.h"
#include "app/VerifierProcess.h"
#ifndef __EMSCRIPTEN__
#include "platform/net/CurlHttpClient.h"
#endif
#include "art/ArtCache.h"
#include "board/Board.h"
#include "board/ItemGroupView.h"
#include "board/ItemView.h"
#include "board/ItemViewManager.h"
#include "board/SpotView.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "match/HomeManager.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/NullAudio.h"
#include "platform/core/Engine.h"
#include "platform/core/HeapCounter.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/io/DataFolder.h"
#include "platform/io/ImageDecoder.h"
#include "platform/io/MemoryPreferencesStore.h"
#include "platform/io/PreferencesStore.h"
#include "platform/io/SqlitePreferencesStore.h"
#include "platform/io/SystemBrowser.h"
#include "platform/io/WebRequest.h"
#include "platform/remote/RemoteTournamentPlatform.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/PngFile.h"
#include "platform/render/SdlWindowRenderer.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/DeviceInfo.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/LocalAnalyticsService.h"
#include "platform/sdk/LocalSocialSdk.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/sdk/RulesFile.h"
#include "platform/sdk/SocialSdk.h"
#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "replay/GameVersion.h"
#include "replay/LogLimits.h"
#include "scenes/GameScenes.h"
#include "scenes/LocalPlatformView.h"
#include "scenes/RemotePlatformView.h"
#include "score/ScoreView.h"
#include "screen/MessageBox.h"
#include "screen/PausePanel.h"
#include "screen/TutorialPanel.h"
#include "visual/AndroidBackButton.h"
#include "visual/RateUsButton.h"

namespace tess {

namespace {

volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    if (stopSignal != 0) {
        // Asked twice: the shutdown itself is stuck.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    stopSignal = signal;
    // A blocked read of the control protocol returns at once (EINTR, then end of input) instead of
    // waiting for a line that may never come.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) {
        ::dup2(null, 0);
        ::close(null);
    }
}

}  // namespace

void Game::InstallStopSignals() {
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = 0;  // no SA_RESTART: a blocked read must come back
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &stop, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

int Game::StopSignal() {
    return stopSignal;
}

namespace {

// What the run will write must be writable before it starts: a run whose recording, trace or picture
// is lost is a failed run, and saying so at the end wastes it.
void CheckOutputs(const Options& o) {
    auto openable = [](const std::string& path, const char* what) {
        std::ofstream probe(path, std::ios::app);
        if (!probe)
            throw std::runtime_error(std::string("cannot write ") + what + " " + path + ": " +
                                     std::strerror(errno));
    };
    if (o.record) openable(*o.record, "the input log");
    if (o.trace) openable(*o.trace, "the trace");
    if (o.screenshot) {
        const std::filesystem::path file(*o.screenshot);
        const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
        std::error_code ec;
        const bool exists = std::filesystem::exists(file, ec);
        if ((exists && ::access(file.c_str(), W_OK) != 0) || (!exists && ::access(folder.c_str(), W_OK) != 0))
            throw std::runtime_error("cannot write the screenshot " + *o.screenshot + ": " +
                                     std::strerror(errno));
    }
}

}  // namespace

Game::Game(Options options) : options_(std::move(options)) {
    Log::SetLevel(options_.Logging());
    CheckOutputs(options_);
    if (options_.replay) {
        std::string error;
        auto log = InputLog::Load(*options_.replay, error);
        if (!log) throw std::runtime_error(error);
        replay_ = std::make_unique<InputLog>(std::move(*log));
        // A replay runs exactly as the recorded run did.
        options_.seed = replay_->GetHeader().seed;
        options_.dev = replay_->GetHeader().dev;
        options_.fps = replay_->GetHeader().fps;
        options_.matchId = replay_->GetHeader().matchId;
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
    // A replay reports the seed, rules and pointer timings of the match it verifies.
    if (replay_) {
        observer_ = std::make_unique<MatchObserver>(seed_, replay_->RecordedMatches());
        engine_->AddStage(observer_.get());
    }
    // The back key on Home leaves the game (until the game goes: then what was there before).
    previousQuit_ = std::exchange(AndroidBackButton::quitApplication, [this] { Finish(); });
}

bool Game::Conclude() {
    if (concluded_) return outputsWhole_;
    concluded_ = true;
    // Downloads first: no worker may still be inside libcurl or the TLS library as the process ends.
    WebRequest::Shutdown();
    if (recording_) {
        // Pauses and resumes after the last frame happened too (behaviours saw them): they go on a
        // line of their own past the end, which a replay applies before it stops.
        recording_->RecordFrame(engine_->FrameCount() + 1, {}, pendingApp_);
        if (!recording_->Finish(engine_->FrameCount())) {
            Log::Error("could not write the whole input log " + options_.record.value_or("") +
                       " (a full disk, or its reader went away): it does not replay");
            outputsWhole_ = false;
        }
    }
    if (!Trace::Close() && options_.trace) {
        Log::Error("could not write the whole trace " + *options_.trace +
                   " (a full disk, or its reader went away)");
        outputsWhole_ = false;
    }
    return outputsWhole_;
}

void Game::EndProcess(int code) {
    Conclude();
    sandbox_.reset();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

Game::~Game() {
    Conclude();
    SystemBrowser::SetLaunching(false);
    AndroidBackButton::quitApplication = std::move(previousQuit_);
    // Scenes first (their behaviours may still talk to services), then the services.
    canvas_.reset();
    engine_->RemoveStage(&checkpoints_);
    if (observer_) engine_->RemoveStage(observer_.get());
    events_.reset();
    engine_.reset();
    backend_.reset();
    AudioBackend::Install(nullptr);
    ImageDecoder::SetDeferDecoding(false);
    ImageDecoder::SetKeepCheckedPixels(true);
    ArtCache::SetFolder(std::nullopt);
    TournamentPlatform::Install(nullptr);
    SocialSdk::Install(nullptr);
    AnalyticsService::Install(nullptr);
    PreferencesStore::Install(nullptr);
    sandbox_.reset();
}

std::filesystem::path Game::SnapshotRules(const TournamentPlatform::Rules& rules) {
    if (!sandbox_) sandbox_ = std::make_unique<PrivateFolder>(replay_ ? "tessaroo-replay" : "tessaroo-run");
    const std::string name = "rules-" + std::to_string(++snapshots_) + ".json";
    if (!sandbox_->WriteNew(name, RulesFile::ToJson(rules)))
        throw std::runtime_error("cannot write the match rules into " + sandbox_->Path().string());
    return sandbox_->Path() / name;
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
            if (value.is_number_integer())
                prefs->SetInt(key, value.get<int>());
            else if (value.is_number())
                prefs->SetFloat(key, value.get<float>());
        }
        PreferencesStore::Install(std::move(prefs));
        // The recorded rules, not today's file; an old log without them played the built-in ones.
        rulesFile.reset();
        if (replay_->GetHeader().rules) rulesFile = SnapshotRules(*replay_->GetHeader().rules);
        SocialSdk::Install(std::make_unique<LocalSocialSdk>(std::make_shared<EventLog>()));
        AnalyticsService::Install(std::make_unique<LocalAnalyticsService>(std::make_shared<EventLog>()));
        DeviceInfo::Install(nullptr);
    } else {
        dataDir = DataFolder::Resolve(
            options_.dataDir ? std::optional<std::filesystem::path>(*options_.dataDir) : std::nullopt);
        PreferencesStore::Install(SqlitePreferencesStore::Open(DataFolder::PreferencesFile(dataDir)));
        auto events = std::make_shared<EventLog>(dataDir / EventLog::FileName);
        SocialSdk::Install(std::make_unique<LocalSocialSdk>(events));
        AnalyticsService::Install(std::make_unique<LocalAnalyticsService>(events));
        DeviceInfo::Install(DeviceInfo::LoadOrCreate(dataDir));
    }
    if (options_.trace && !Trace::Open(*options_.trace))
        throw std::runtime_error("cannot write the trace " + *options_.trace);
    if (options_.checkInvariants) checker_ = std::make_unique<InvariantChecker>();
    {
        InputLog::Header header;
        header.seed = seed_;
        header.dev = options_.dev;
        header.fps = options_.fps;
        header.game = std::string(GameVersion::Current());
        header.matchId = options_.matchId;
        // A rules file is read once, with the limits of any rules file, and the matches of this run play
        // that copy: the logs then hold exactly what was played, whatever happens to the file later.
        header.rules = rulesFile ? RulesFile::Load(*rulesFile) : RulesFile::Defaults();
        if (rulesFile && !replay_ && !options_.dev) rulesFile = SnapshotRules(*header.rules);
        // Development matches have no platform to hand them rules: they play the given ones directly.
        header.devRules =
            options_.dev && (replay_ ? replay_->GetHeader().devRules && replay_->GetHeader().rules
                                     : options_.rules.has_value());
        if (header.devRules) GameParam::InitWith(*header.rules);
        PreferencesStore& prefs = PreferencesStore::Current();
        for (const auto& [key, type] : InputLog::TrackedPreferences()) {
            if (!prefs.HasKey(key)) continue;
            if (type == 'i')
                header.prefs[key] = prefs.GetInt(key);
            else
                header.prefs[key] = prefs.GetFloat(key);
        }
        if (options_.record) {
            recording_ = std::make_unique<InputLog>();
            if (!recording_->OpenForWriting(*options_.record, header))
                throw std::runtime_error("cannot write the input log " + *options_.record);
        }
        if (!replay_) {
            session_ = std::make_unique<InputLog>();
            session_->OpenInMemory(header);
        }
    }

    if (options_.dev) {
        TournamentPlatform::Install(nullptr);
    } else if (options_.server && !replay_) {
        SetUpRemotePlatform(dataDir);
    } else {
        LocalTournamentOptions local;
        local.dataFolder = dataDir;
        // Without --seed every match draws a fresh seed; a replay plays the seeds its log recorded.
        local.seed = options_.seed;
        if (replay_) {
            local.recordedSeeds = replay_->MatchSeeds();
            local.recordedNumbers = replay_->MatchNumbers();
        }
        local.onMatchBegin = [this](uint64_t seed, int64_t number) {
            // A number other than the match's place in the run comes from the data folder's history:
            // the log keeps it, so that a replay names the match alike (a fresh folder's logs need none).
            const std::optional<int64_t> named =
                number == ++matchesBegun_ ? std::nullopt : std::optional<int64_t>(number);
            if (recording_) recording_->RecordMatchSeed(seed, named);
            if (session_) session_->RecordMatchSeed(seed, named);
        };
        if (session_) local.matchLog = [this] { return SessionLog(); };
        if (!replay_ && !options_.verifierBinary.empty())
            local.verifier = [binary = options_.verifierBinary](const std::string& log) {
                return VerifierProcess::Start(binary, log);
            };
        local.rulesFile = rulesFile;
        auto platform = std::make_unique<LocalTournamentPlatform>(local);
        platform->SetScreens(std::make_unique<LocalPlatformView>(*engine_, *platform));
        TournamentPlatform::Install(std::move(platform));
    }
    // Headless runs draw only when a screenshot asks: pictures are decoded then, not when loaded.
    ImageDecoder::SetDeferDecoding(options_.headless);
    ImageDecoder::SetKeepCheckedPixels(options_.headless);
    // A window opens the audio device after its first frame (opening it takes tens of milliseconds);
    // until then the silent backend keeps the music's state and hands it over.
    AudioBackend::Install(std::make_unique<NullAudio>());
}

void Game::SetUpRemotePlatform(const std::filesystem::path& dataDir) {
    std::unique_ptr<HttpClient> client;
    if (options_.httpClient) client = options_.httpClient();
#ifndef __EMSCRIPTEN__
    else
        client = std::make_unique<CurlHttpClient>();
#endif
    if (!client) throw std::runtime_error("no way to reach the server " + *options_.server);
    RemoteTournamentOptions remote;
    remote.serverUrl = *options_.server;
    while (!remote.serverUrl.empty() && remote.serverUrl.back() == '/') remote.serverUrl.pop_back();
    remote.dataFolder = dataDir;
    remote.preferences = &PreferencesStore::Current();
    remote.onMatchTicket = [this](const MatchTicketInfo& ticket) {
        ticketMatch_ = ticket.matchId;
        ticketRules_ = ticket.rules;
        // The seed line as a local match's: a replay draws the match's pieces from it.
        const std::optional<int64_t> named =
            ++matchesBegun_ == 1 ? std::nullopt : std::optional<int64_t>(matchesBegun_);
        if (recording_) {
            // The file replays and verifies on its own as the submitted log does: the ticket's match and
            // rules.
            InputLog::Header header = recording_->GetHeader();
            header.matchId = ticket.matchId;
            if (auto rules = TicketRules()) header.rules = std::move(rules);
            recording_->ReplaceHeader(header);
            recording_->RecordMatchSeed(ticket.seed, named);
        }
        if (session_) session_->RecordMatchSeed(ticket.seed, named);
        CurrentInput().PushKey(InputAction::Down, TicketKey);
        CurrentInput().PushKey(InputAction::Up, TicketKey);
    };
    remote.matchLog = [this] { return TicketLog(); };
    auto platform = std::make_unique<RemoteTournamentPlatform>(std::move(remote), std::move(client));
    auto view = std::make_unique<RemotePlatformView>(*engine_, *platform);
    remoteView_ = view.get();
    platform->SetScreens(std::move(view));
    TournamentPlatform::Install(std::move(platform));
}

std::optional<TournamentPlatform::Rules> Game::TicketRules() const {
    try {
        return RulesFile::FromJson(ticketRules_, "the ticket's rules");
    } catch (const std::exception& e) {
        Log::Error(std::string("the ticket's rules are not a game's rules: ") + e.what());
        return std::nullopt;
    }
}

std::string Game::TicketLog() const {
    std::string log = SessionLog();
    if (!ticketMatch_) return log;
    const size_t end = log.find('\n');
    nlohmann::json header = nlohmann::json::parse(log.substr(0, end), nullptr, false);
    if (!header.is_object()) return log;
    // As --match-id and --rules put them there for a local run of the same ticket.
    header["matchId"] = *ticketMatch_;
    if (auto rules = TicketRules()) header["rules"] = *rules;
    return header.dump() + (end == std::string::npos ? std::string() : log.substr(end));
}

void Game::RegisterScenes() {
    GameScenes::Register(*engine_);
}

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
            cells.push_back({{"c", int(spot->position.x)},
                             {"r", int(spot->position.y)},
                             {"busy", spot->isBusy},
                             {"disabled", spot->isDisabled},
                             {"x", x},
                             {"y", y},
                             {"highlight", spot->IsHighlighted()},
                             {"preview", spot->canBeCollected}});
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
                tray.push_back({{"id", piece->pieceId},
                                {"anchor", piece->spotIndex},
                                {"x", x},
                                {"y", y},
                                {"dragged", piece->IsActive()},
                                {"color", piece->items.empty() ? -1 : piece->items.front()->colorIndex},
                                {"shape", piece->configIndex},
                                {"tiles", std::move(tiles)}});
            }
        s["tray"] = std::move(tray);
    });
    report_.Add("panels", [this](nlohmann::json& s) {
        TutorialPanel* tutorial = engine_->FindObjectOfType<TutorialPanel>();
        s["tutorial"] = {{"visible", tutorial && tutorial->Visible()},
                         {"slide", tutorial ? tutorial->CurrentSlideIndex() : 0}};
        PausePanel* pause = engine_->FindObjectOfType<PausePanel>();
        s["pause"] = {{"visible", pause && pause->Visible()}};
        // Home's answers to a tap that leads out of the game: the note under Rate, the question before a
        // promotion's page opens (its text while it is up).
        RateUsButton* rate = engine_->FindObjectOfType<RateUsButton>();
        HomeManager* home = engine_->FindObjectOfType<HomeManager>();
        const bool asking = home && home->promoConfirmView && home->promoConfirmView->ActiveInHierarchy();
        s["home"] = {
            {"rateNote", rate && rate->note && rate->note->ActiveInHierarchy()},
            {"promoQuestion",
             asking && home->promoQuestion ? nlohmann::json(home->promoQuestion->text) : nlohmann::json()}};
    });
    report_.Add("platform", [this](nlohmann::json& s) {
        TournamentPlatform& platform = TournamentPlatform::Current();
        if (auto* remote = dynamic_cast<RemoteTournamentPlatform*>(&platform)) {
            s["platform"] = remote->ControlState();
            s["platform"]["matchInProgress"] = platform.MatchInProgress();
            // The screens' buttons are in "buttons" with the game's; the text fields are here.
            if (remoteView_) s["platform"]["fields"] = remoteView_->ControlState()["fields"];
            return;
        }
        std::string screen = "none";
        if (auto* local = dynamic_cast<LocalTournamentPlatform*>(&platform))
            screen = std::string(local->Screen());
        s["platform"] = {
            {"kind", platform.Kind()}, {"screen", screen}, {"matchInProgress", platform.MatchInProgress()}};
    });
}

Input& Game::CurrentInput() {
    return events_->input();
}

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

void Game::StepOnce(bool draw) {
    const int64_t next = engine_->FrameCount() + 1;
    if (replay_) {
        if (next > replay_->LastFrame()) {
            if (!finished_)
                if (const InputLog::Frame* after = replay_->FrameFor(next))
                    for (bool paused : after->app) SetApplicationPaused(paused);
            finished_ = true;
            return;
        }
        if (const InputLog::Frame* f = replay_->FrameFor(next)) {
            for (bool paused : f->app) SetApplicationPaused(paused);  // recorded again by a --record
            // Where the live run's server ticket began the match, between the frames as it did there.
            for (const InputEvent& e : f->events)
                if (e.kind == InputEvent::Kind::Key && e.action == InputAction::Down && e.key == TicketKey)
                    if (auto* local = dynamic_cast<LocalTournamentPlatform*>(&TournamentPlatform::Current()))
                        local->EnterMatch();
            for (InputEvent e : f->events) {
                if (e.kind == InputEvent::Kind::Pointer || e.kind == InputEvent::Kind::Touch)
                    e.position = CurrentInput().ReferenceToScreen(e.position);
                CurrentInput().Push(std::move(e));
            }
        }
    }
    // The frame's input is dispatched with the setting as it is now (a behaviour may change it later).
    const bool multiTouch = CurrentInput().multiTouchEnabled;
    inStep_ = true;
    engine_->Step(1.0 / options_.fps, draw);
    inStep_ = false;
    if (observer_)
        observer_->AfterFrame(engine_->FrameCount(), CurrentInput().FrameEvents(), multiTouch, *events_);
    if (recording_ || session_) {
        const std::vector<InputEvent>& events =
            InReferencePixels(CurrentInput(), CurrentInput().FrameEvents(), loggedEvents_);
        if (recording_) recording_->RecordFrame(engine_->FrameCount(), events, pendingApp_);
        if (session_) session_->RecordFrame(engine_->FrameCount(), events, pendingApp_);
    }
    pendingApp_.clear();
    // Between frames: a replay checking a submitted match reports back here, never inside one.
    TournamentPlatform::Current().Update();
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
    if (!inStep_)
        return session_->Snapshot(engine_->FrameCount(),
                                  InputLog::FrameLine(engine_->FrameCount() + 1, {}, pendingApp_));
    std::vector<InputEvent> events;
    return session_->Snapshot(
        engine_->FrameCount(),
        InputLog::FrameLine(engine_->FrameCount(),
                            InReferencePixels(events_->input(), events_->input().FrameEvents(), events),
                            pendingApp_));
}

void Game::SetApplicationPaused(bool paused) {
    if (engine_->ApplicationPaused() == paused) return;
    engine_->SetApplicationPaused(paused);
    // Every change counts, even a pause and a resume with no frame between them: behaviours saw both.
    pendingApp_.push_back(paused);
}

std::string Game::FlushRecording() {
    if (!recording_ || !options_.record) return {};
    recording_->Flush();
    return *options_.record;
}

void Game::StepFrames(int64_t frames) {
    for (int64_t i = 0; i < frames && !finished_ && !StopSignal(); ++i) StepOnce();
}

bool Game::PushPointer(InputAction action, Vec2 reference) {
    // One screen's size beyond each edge still counts (a drag may leave the screen); no further.
    auto sane = [](float v, float size) { return std::isfinite(v) && v >= -size && v <= 2 * size; };
    if (!sane(reference.x, ReferenceWidth) || !sane(reference.y, ReferenceHeight)) return false;
    if (FrameInputFull()) return false;
    Input& input = CurrentInput();
    input.PushPointer(action, input.ReferenceToScreen(reference));
    return true;
}

bool Game::PushKey(InputAction action, const std::string& key) {
    if (!InputLog::IsKeyName(key) || FrameInputFull()) return false;
    std::string name = key;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto held = std::find(heldKeys_.begin(), heldKeys_.end(), name);
    if (action == InputAction::Down && held == heldKeys_.end()) {
        if (heldKeys_.size() >= InputLog::MaxHeldKeys) return false;
        heldKeys_.push_back(name);
    } else if (action == InputAction::Up && held != heldKeys_.end()) {
        heldKeys_.erase(held);
    }
    CurrentInput().PushKey(action, name);
    return true;
}

bool Game::PushText(const std::string& utf8) {
    if (CurrentInput().PendingTextBytes() + utf8.size() > Input::MaxPendingText) return false;
    CurrentInput().PushText(utf8);
    return true;
}

bool Game::FrameInputFull() {
    return CurrentInput().PendingCount() >= LogLimits::MaxEventsPerFrame;
}

nlohmann::json Game::State() {
    return report_.Build(*engine_);
}

bool Game::Screenshot(const std::string& path) {
    OffscreenRenderer offscreen(ReferenceWidth, ReferenceHeight);
    if (!offscreen.Ok()) return false;
    CanvasRenderer renderer(offscreen);
    renderer.Render(*engine_);
    // The PNG writer does not see a full disk (the loss shows only when its buffer is flushed), so the
    // file must read back as the picture it should be.
    bool ok = offscreen.WritePng(path);
    if (ok) {
        auto back = PngFile::Read(path);
        ok = back && back->Width() == ReferenceWidth && back->Height() == ReferenceHeight;
    }
    if (!ok) Log::Error("could not write the screenshot " + path);
    return ok;
}

bool Game::OpenWindow() {
    auto window = std::make_unique<SdlWindowRenderer>(options_.windowWidth, options_.windowHeight);
    if (!window->Ok()) {
        Log::Error("no window could be opened; run with --headless to play without one");
        return false;
    }
    // Only a player at a window gets a browser started for them.
    SystemBrowser::SetLaunching(true);
    window_ = window.get();
    backend_ = std::move(window);
    canvas_ = std::make_unique<CanvasRenderer>(*backend_);
#ifdef __EMSCRIPTEN__
    // In a page the letterbox is left clear (premultiplied: black and see-through): the page's own
    // background, the game's gradient carried on to the screen's edges, shows through it.
    canvas_->background = Color{0, 0, 0, 0};
#endif
    engine_->AddStage(canvas_.get());
    CanvasRenderer* canvas = canvas_.get();
    CurrentInput().SetScreenMapping({[canvas](Vec2 s) { return canvas->GetScreen().ScreenToReference(s); },
                                     [canvas](Vec2 r) { return canvas->GetScreen().ReferenceToScreen(r); }});
    return true;
}

void Game::CloseWindow() {
    if (canvas_) engine_->RemoveStage(canvas_.get());
}

}  // namespace tess
