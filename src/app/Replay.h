#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess {

// What a replayed run adds up to, read from its trace. A log may hold several matches; the figures
// are those of the last one (a match begins where GamePlay loads).
struct ReplaySummary {
    int score = 0;             // the submitted score, or the last running score when none was submitted
    std::string endReason;     // "No Time Left", "No Moves Left", "End Game" (pause panel) or "abandoned"
    bool submitted = false;
    int64_t frames = 0;
    int placements = 0;
    int linesCleared = 0;
    int matches = 0;
    bool runningScoreWentDown = false;
    std::vector<int> submittedScores;  // every match's, in order
    std::string traceSha256;           // of the trace file's bytes (one line per event)

    nlohmann::json ToJson() const;
};

// Replays and traces whole runs in this process.
class Replay {
public:
    // The summary of a trace (its lines without line ends) of a run that lasted `frames` frames.
    static ReplaySummary Summarize(const std::vector<std::string>& trace, int64_t frames);

    // What a process that does nothing but this replay makes of its result (the summary, or nothing and
    // the error); the process then ends with the code it returns, before the game is taken apart.
    using Conclusion = std::function<int(const std::optional<ReplaySummary>&, const std::string&)>;

    // Plays an input log back headless at full speed, without the player's files. Gives the trace lines
    // too when asked. Nothing (with error set) when the log cannot be read. With `endProcess` the call
    // does not return once the game has run (see Conclusion).
    static std::optional<ReplaySummary> Run(const std::string& logFile, std::string& error,
                                            std::vector<std::string>* trace = nullptr,
                                            bool checkInvariants = false, const Conclusion& endProcess = {});
    static std::optional<ReplaySummary> RunText(const std::string& logText, std::string& error,
                                                std::vector<std::string>* trace = nullptr,
                                                bool checkInvariants = false);

    // The process-wide game state a run leaves behind, cleared so that the next run starts as a fresh
    // process would.
    static void ResetProcessState();
};

}  // namespace tess
