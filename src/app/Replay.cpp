/*
 * Plays an input log through a headless Game and reduces the trace it leaves to a summary. Run
 * clears the process-wide state, switches trace capture on, steps the game until it finishes or is
 * told to stop, and hands the captured lines to Summarize. RunText does the same for a log held in
 * memory, by way of a temporary file. Because that state and the captured trace are shared by the
 * process, runs must follow one another, not overlap.
 */
#include "app/Replay.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Game.h"
#include "app/Sha256.h"
#include "match/Data.h"
#include "match/GameOverManager.h"
#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "screen/SwipeDetector.h"
#include "visual/AndroidBackButton.h"

namespace tess {

nlohmann::json ReplaySummary::ToJson() const {
    return {{"score", score},
            {"endReason", endReason},
            {"submitted", submitted},
            {"frames", frames},
            {"placements", placements},
            {"linesCleared", linesCleared},
            {"matches", matches},
            {"submittedScores", submittedScores},
            {"runningScoreWentDown", runningScoreWentDown},
            {"traceSha256", traceSha256}};
}

// Reads the trace once, in order. The GamePlay scene line resets the per-match figures, while the
// hash, the match count, the submitted scores and runningScoreWentDown carry on over the whole
// log.
ReplaySummary Replay::Summarize(const std::vector<std::string>& trace, int64_t frames) {
    ReplaySummary s;
    s.frames = frames;
    Sha256 hash;
    int lastRunning = 0;
    for (const std::string& line : trace) {
        hash.Update(line);
        // The lines come without their ends, so the newline is hashed separately to match the
        // bytes of the trace file.
        hash.Update("\n");
        // With exceptions off, a malformed line gives a discarded value, which is not an object:
        // it is skipped here but is already part of the hash.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        const std::string type = j.value("type", "");
        if (type == "scene" && j.value("name", "") == "GamePlay") {
            ++s.matches;
            s.placements = s.linesCleared = 0;
            s.endReason.clear();
            s.submitted = false;
            // Without this, a match starting at 0 after one that reached 50 would count as a
            // falling score.
            lastRunning = 0;
            s.score = 0;
        } else if (type == "score") {
            const int score = j.value("score", 0);
            if (score < lastRunning) s.runningScoreWentDown = true;
            lastRunning = score;
            // Once submitted, the score stands: running scores 10 and 30, a submission of 42 and a
            // later running score of 50 leave 42.
            if (!s.submitted) s.score = score;
        } else if (type == "placement") {
            ++s.placements;
            s.linesCleared += j.value("linesCleared", 0);
        } else if (type == "gameover") {
            // The first reason given in a match wins.
            if (s.endReason.empty()) s.endReason = j.value("reason", "");
        } else if (type == "submit") {
            s.submitted = true;
            s.score = j.value("score", 0);
            s.submittedScores.push_back(s.score);
        }
    }
    if (s.endReason.empty()) s.endReason = "abandoned";
    s.traceSha256 = hash.Hex();
    return s;
}

void Replay::ResetProcessState() {
    Data::ResetForTests();
    GameParam::ResetForTests();
    SwipeDetector::ResetForTests();
    AndroidBackButton::ResetForTests();
    GameOverManager::ResetForTests();
    Trace::ResetForTests();
}

std::optional<ReplaySummary> Replay::Run(const std::string& logFile, std::string& error,
                                         std::vector<std::string>* trace, bool checkInvariants,
                                         const Conclusion& endProcess) {
    ResetProcessState();
    Trace::Capture(true);
    std::optional<ReplaySummary> summary;
    try {
        Options o;
        o.headless = true;
        o.replay = logFile;
        o.checkInvariants = checkInvariants;
        Game game(o);
        // The scene is loaded before the first step, so the loop starts with a scene in place.
        game.GetEngine().LoadSceneNow(0);
        // A replay told to stop (the game that started it is closing) ends at once, cleaning up after itself.
        while (!game.Finished() && !Game::StopSignal()) game.StepOnce();
        // Tested before anything else, so a stopped run gives an error and no summary, even if the
        // game had finished.
        if (Game::StopSignal()) {
            error = "stopped by a signal";
        } else if (game.Violation()) {
            error = *game.Violation();
        } else {
            summary = Summarize(Trace::Captured(), game.GetEngine().FrameCount());
            if (trace) *trace = Trace::Captured();
        }
        // Runs while the game still exists, and for failed runs as well, where the summary is
        // empty and the error is set.
        if (endProcess && game.MayEndWithoutTeardown()) game.EndProcess(endProcess(summary, error));
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Comes after the try block, so the game is already destroyed, and is reached after an
    // exception too.
    ResetProcessState();
    return summary;
}

std::optional<ReplaySummary> Replay::RunText(const std::string& logText, std::string& error,
                                             std::vector<std::string>* trace, bool checkInvariants) {
    // A private file (mkstemp: created atomically, mode 0600) that only this call uses.
    std::string name = (std::filesystem::temp_directory_path() / "tessaroo-log-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = "cannot create a temporary file for the input log";
        return std::nullopt;
    }
    ::close(fd);
    {
        // The inner block closes the stream, which flushes the log to disk before Run opens it by
        // name.
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << logText;
    }
    auto summary = Run(name, error, trace, checkInvariants);
    std::error_code ec;
    std::filesystem::remove(name, ec);
    return summary;
}

}  // namespace tess
