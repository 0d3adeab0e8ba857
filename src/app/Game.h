#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/InputLog.h"
#include "app/Options.h"
#include "app/PrivateFolder.h"
#include "app/StateReport.h"
#include "platform/core/EngineStage.h"
#include "platform/core/HeapCounter.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/TournamentPlatform.h"
#include "platform/core/Vec2.h"
#include "platform/ui/Input.h"

namespace tess {

class Engine;
class EventSystem;
class RenderBackend;
class CanvasRenderer;
class SdlEventPump;
class SdlWindowRenderer;
class AutoplayBot;
class InvariantChecker;
class MatchObserver;

// The running game: the engine with its event system, the outside services chosen from the command
// line, the scenes, and the loop that drives them (a paced window loop, a headless run, or the control
// protocol).
class Game {
public:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool LeakChecked = true;
#else
    static constexpr bool LeakChecked = false;
#endif
    static constexpr int ReferenceWidth = 1080;
    static constexpr int ReferenceHeight = 1920;

    // Throws std::runtime_error when a replay log cannot be read.
    explicit Game(Options options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Runs until the end of the run; the exit code of the process. A stop signal ends it after the
    // frame in progress, with everything stored, as 128 + the signal's number.
    int Run();

    // The window loop one frame at a time, for hosts that own the loop (a browser page runs frames from
    // its animation-frame callback), after loading the first scene. OpenWindow opens the window (false
    // when none can be made); WindowFrame pumps the input and takes `steps` fixed steps of game time
    // (what the host's pacing says is due), and returns false once the run is over; CloseWindow takes
    // the window's drawing stage away again.
    bool OpenWindow();
    bool WindowFrame(int steps);
    void CloseWindow();
    // SIGTERM, SIGINT and SIGHUP ask the game to stop (a second one stops it at once); SIGPIPE is
    // ignored, so a client that went away shows as a failed write. The process's main() installs this.
    static void InstallStopSignals();
    // The signal that asked to stop, or 0.
    static int StopSignal();

    Engine& GetEngine() { return *engine_; }
    const Options& GetOptions() const { return options_; }
    StateReport& Report() { return report_; }

    // One frame of game time (1 / fps), with the frame's input recorded or replayed.
    void StepOnce();
    void StepFrames(int64_t frames);
    // Input in reference pixels (origin bottom left), as the control protocol and the bot give it.
    // Both refuse (false, nothing queued) what no real device sends: a position off any sane screen or
    // not finite, a key name that is none, or one more held key than a keyboard has.
    bool PushPointer(InputAction action, Vec2 reference);
    bool PushKey(InputAction action, const std::string& key);
    nlohmann::json State();
    // Draws the current frame off-screen at the reference size and writes a PNG; false unless the
    // file on disk reads back whole.
    bool Screenshot(const std::string& path);
    // The run has reached its natural end (the requested frames, or the bot's match is over).
    bool Finished() const { return finished_; }
    void Finish() { finished_ = true; }
    // The application sent to the background and back (recorded in the input log).
    void SetApplicationPaused(bool paused);
    // The input log being written (--record) flushed to its file, which is returned; empty when the
    // run records nothing.
    std::string FlushRecording();
    uint64_t Seed() const { return seed_; }
    // The input log of this run so far, ending on the current frame (every run but a replay keeps one).
    std::string SessionLog() const;
    // A replay's log, and what it noted of the matches it played; null in any other run.
    const InputLog* ReplayLog() const { return replay_.get(); }
    const MatchObserver* Observer() const { return observer_.get(); }
    // The first invariant the run broke (with --check-invariants).
    const std::optional<std::string>& Violation() const { return violation_; }
    // Everything of the run that outlives it, stored: the end of the input log, the trace. The
    // destructor does it too; it is done once.
    void Conclude();
    // A headless replay leaves nothing behind but what Conclude stores and its private folder, which
    // goes: its process may then end at once, without taking the scenes and services apart (the
    // system reclaims the memory). Ends the process with `code` after flushing the standard streams.
    // Sanitized builds always take the game apart, so the leak check sees all of it.
    bool MayEndWithoutTeardown() const { return !LeakChecked && options_.headless && replay_ && !options_.control; }
    [[noreturn]] void EndProcess(int code);

private:
    void SetUpServices();
    // Writes the rules into the private folder, for the tournament to read as its rules file.
    std::filesystem::path SnapshotRules(const TournamentPlatform::Rules& rules);
    void RegisterScenes();
    void RegisterStateSections();
    int RunWindow();
    bool PumpAndStep(int steps);
    // Prints the --report-heap-calls summary: one line per scene of the window frames shown in it.
    void ReportDrawnHeapCalls();
    int RunHeadless();
    Input& CurrentInput();

    // First in, last out: the services and engine-layer state of this game, current while it lives.
    ServiceContext services_;
    Options options_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<RenderBackend> backend_;
    std::unique_ptr<CanvasRenderer> canvas_;
    SdlWindowRenderer* window_ = nullptr;  // backend_, when it is a window
    std::unique_ptr<SdlEventPump> pump_;
    std::unique_ptr<AutoplayBot> windowBot_;
    bool audioOpened_ = false;
    // --report-heap-calls: the window frames of each scene, and the heap calls they made.
    struct FrameHeapCalls {
        int64_t frames = 0;
        int64_t framesWithCalls = 0;
        HeapCalls calls;
    };
    std::map<std::string, FrameHeapCalls, std::less<>> drawnHeapCalls_;
    StateReport report_;
    bool finished_ = false;
    bool inStep_ = false;
    uint64_t seed_ = 1;
    std::unique_ptr<InputLog> recording_;
    std::unique_ptr<InputLog> session_;  // in memory: the local tournament keeps it with each match
    std::vector<InputEvent> loggedEvents_;  // the frame's input as logged, reused each frame
    std::unique_ptr<InvariantChecker> checker_;
    std::optional<std::string> violation_;
    std::unique_ptr<InputLog> replay_;
    std::unique_ptr<MatchObserver> observer_;  // a replay's, a stage of the engine
    std::vector<bool> pendingApp_;  // pauses (true) and resumes since the last frame, in order
    std::vector<std::string> heldKeys_;
    // Replays keep everything they write here, and a recorded run the rules it plays.
    std::unique_ptr<PrivateFolder> sandbox_;
    bool concluded_ = false;
    int snapshots_ = 0;
    struct PreferenceCheckpoints : EngineStage {
        void SceneLoaded(Engine&) override { PreferencesStore::Current().Checkpoint(); }
    } checkpoints_;
};

}  // namespace tess
