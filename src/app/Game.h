#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/StateReport.h"
#include "platform/core/EngineStage.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Vec2.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/Input.h"
#include "replay/InputLog.h"
#include "replay/PrivateFolder.h"

namespace tess {

class Engine;
class EventSystem;
class RenderBackend;
class CanvasRenderer;
class SdlWindowRenderer;
class InvariantChecker;
class MatchObserver;

// The running game: the engine with its event system, the outside services chosen from the command
// line and the scenes. The loops that drive it (RunLoop: a paced window, a headless run, the control
// protocol; a replay, the verifier, the audit, the fuzzer) are built on it and never the other way
// round.
class Game {
public:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool LeakChecked = true;
#else
    static constexpr bool LeakChecked = false;
#endif
    static constexpr int ReferenceWidth = 1080;
    static constexpr int ReferenceHeight = 1920;
    // A key no keyboard has, pressed between the frames where a server's ticket began its match: the
    // replay of that run (on the local platform) enters the match at the same place.
    static constexpr const char* TicketKey = "match-ticket";

    // Throws std::runtime_error when a replay log cannot be read.
    explicit Game(Options options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The window the game is drawn in (false, with none, when no window can be made). It stays until
    // the game goes, as the textures made for it live as long as the scenes; CloseWindow only stops
    // drawing into it. A loop that runs it (WindowRun) pumps its input.
    bool OpenWindow();
    void CloseWindow();
    SdlWindowRenderer* Window() {
        return window_;
    }
    // SIGTERM, SIGINT and SIGHUP ask the game to stop (a second one stops it at once); SIGPIPE is
    // ignored, so a client that went away shows as a failed write. The process's main() installs this.
    static void InstallStopSignals();
    // The signal that asked to stop, or 0.
    static int StopSignal();

    Engine& GetEngine() {
        return *engine_;
    }
    const Options& GetOptions() const {
        return options_;
    }
    StateReport& Report() {
        return report_;
    }

    // One frame of game time (1 / fps), with the frame's input recorded or replayed; draw false leaves
    // the drawing out (a host frame that runs several steps shows only the last).
    void StepOnce(bool draw = true);
    void StepFrames(int64_t frames);
    // Input in reference pixels (origin bottom left), as the control protocol and the bot give it.
    // Both refuse (false, nothing queued) what no real device sends: a position off any sane screen or
    // not finite, a key name that is none, one more held key than a keyboard has, or more input for
    // one frame than a log may hold (LogLimits::MaxEventsPerFrame).
    bool PushPointer(InputAction action, Vec2 reference);
    bool PushKey(InputAction action, const std::string& key);
    // Typed text for the focused text field (UTF-8); false when more is waiting than a frame takes.
    bool PushText(const std::string& utf8);
    // The next frame holds as much input as a log may hold for one frame.
    bool FrameInputFull();
    nlohmann::json State();
    // The input the next frame dispatches (pointer positions in screen pixels).
    Input& CurrentInput();
    // Draws the current frame off-screen at the reference size and writes a PNG; false unless the
    // file on disk reads back whole.
    bool Screenshot(const std::string& path);
    // The run has reached its natural end (the requested frames, or the bot's match is over).
    bool Finished() const {
        return finished_;
    }
    void Finish() {
        finished_ = true;
    }
    // The application sent to the background and back (recorded in the input log).
    void SetApplicationPaused(bool paused);
    // The input log being written (--record) flushed to its file, which is returned; empty when the
    // run records nothing.
    std::string FlushRecording();
    uint64_t Seed() const {
        return seed_;
    }
    // The input log of this run so far, ending on the current frame (every run but a replay keeps one).
    std::string SessionLog() const;
    // A replay's log, and what it noted of the matches it played; null in any other run.
    const InputLog* ReplayLog() const {
        return replay_.get();
    }
    const MatchObserver* Observer() const {
        return observer_.get();
    }
    // The first invariant the run broke (with --check-invariants).
    const std::optional<std::string>& Violation() const {
        return violation_;
    }
    // Everything of the run that outlives it, stored: the end of the input log, the trace. The
    // destructor does it too; it is done once. False (each loss logged) when an output did not get all
    // of it: the run has then failed.
    bool Conclude();
    // A headless replay leaves nothing behind but what Conclude stores and its private folder, which
    // goes: its process may then end at once, without taking the scenes and services apart (the
    // system reclaims the memory). Ends the process with `code` after flushing the standard streams.
    // Sanitized builds always take the game apart, so the leak check sees all of it.
    bool MayEndWithoutTeardown() const {
        return !LeakChecked && options_.headless && replay_ && !options_.control;
    }
    [[noreturn]] void EndProcess(int code);

private:
    void SetUpServices();
    void SetUpRemotePlatform(const std::filesystem::path& dataDir);
    // The run's log as a server checks it: its header names the ticket's match and rules.
    std::string TicketLog() const;
    // The ticket's rules as a rules file gives them; none (logged) when they are not a game's rules.
    std::optional<TournamentPlatform::Rules> TicketRules() const;
    // Writes the rules into the private folder, for the tournament to read as its rules file.
    std::filesystem::path SnapshotRules(const TournamentPlatform::Rules& rules);
    void RegisterScenes();
    void RegisterStateSections();

    // First in, last out: the services and engine-layer state of this game, current while it lives.
    ServiceContext services_;
    Options options_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<RenderBackend> backend_;
    std::unique_ptr<CanvasRenderer> canvas_;
    SdlWindowRenderer* window_ = nullptr;  // backend_, when it is a window
    StateReport report_;
    bool finished_ = false;
    bool inStep_ = false;
    uint64_t seed_ = 1;
    std::unique_ptr<InputLog> recording_;
    std::unique_ptr<InputLog> session_;     // in memory: the local tournament keeps it with each match
    std::vector<InputEvent> loggedEvents_;  // the frame's input as logged, reused each frame
    std::unique_ptr<InvariantChecker> checker_;
    std::optional<std::string> violation_;
    std::unique_ptr<InputLog> replay_;
    std::unique_ptr<MatchObserver> observer_;  // a replay's, a stage of the engine
    std::vector<bool> pendingApp_;             // pauses (true) and resumes since the last frame, in order
    std::vector<std::string> heldKeys_;
    // Replays keep everything they write here, and a recorded run the rules it plays.
    std::unique_ptr<PrivateFolder> sandbox_;
    bool concluded_ = false;
    bool outputsWhole_ = true;
    std::function<void()> previousQuit_;
    int snapshots_ = 0;
    int64_t matchesBegun_ = 0;                // local tournament matches begun in this run
    std::optional<std::string> ticketMatch_;  // the server's match this run plays, once its ticket came
    nlohmann::json ticketRules_;
    class RemotePlatformView* remoteView_ = nullptr;  // the server's screens, owned by its platform
    struct PreferenceCheckpoints : EngineStage {
        void SceneLoaded(Engine&) override { PreferencesStore::Current().Checkpoint(); }
    } checkpoints_;
};

}  // namespace tess
