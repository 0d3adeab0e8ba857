#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "replay/ReplaySummary.h"

namespace tess {

class InputLog;
class MatchObserver;

// Replays and traces whole runs in this process.
class Replay {
public:
    // Adds to a trace's summary what a replay of `log` noted of its last match.
    static void AddMatchFacts(ReplaySummary& summary, const InputLog& log, const MatchObserver& observer);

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
};

}  // namespace tess
