#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "replay/TimingStats.h"

namespace tess {

// What a replayed run adds up to, read from its trace, its log's header and what the replay noted of
// its play. A log may hold several matches; the figures are those of the last one the log recorded (a
// match begins where GamePlay loads). A log stored at a submission ends with the frame that submitted,
// and that frame may have gone on into the next match (a tap on Play again right after Submit): that
// match is not the log's, and nothing of it counts.
struct ReplaySummary {
    int score = 0;          // the submitted score, or the last running score when none was submitted
    std::string endReason;  // "No Time Left", "No Moves Left", "End Game" (pause panel) or "abandoned"
    bool submitted = false;
    int64_t frames = 0;
    int placements = 0;
    int linesCleared = 0;
    int matches = 0;
    bool runningScoreWentDown = false;
    std::vector<int> submittedScores;  // every match's, in order
    std::string traceSha256;           // of the trace file's bytes (one line per event)
    // The frame in which the match began (the platform's OnMatchWillBegin; for a development match, the
    // load of GamePlay) and that of its final score submission; none without a match or a submission.
    std::optional<int64_t> matchStartFrame;
    std::optional<int64_t> submitFrame;

    // From the log's header.
    bool dev = false;
    double fps = 60;
    std::optional<std::string> game;
    std::optional<std::string> matchId;
    // The seed the match played (the header's when no match began) and its rules by key (none without
    // a match).
    uint64_t seed = 0;
    std::optional<std::map<std::string, int>> rules;
    // From the match's start to its submission (or the end of the log), in milliseconds of game time:
    // from each tray piece's spawn to the press that began its first drag, and every press of the
    // primary pointer from down to up.
    TimingStats reaction;
    TimingStats press;

    // The summary of a trace (its lines without line ends) of a run that lasted `frames` frames; the
    // match facts (header, seed, rules, timings) are the replay's to add. `recordedMatches`: how many
    // tournament matches the log names (its seed lines); a platform match begun past them is left out.
    // None: every match counts (development runs, and logs from before seed lines).
    static ReplaySummary FromTrace(const std::vector<std::string>& trace, int64_t frames,
                                   std::optional<size_t> recordedMatches = std::nullopt);
    nlohmann::json ToJson() const;
};

}  // namespace tess
