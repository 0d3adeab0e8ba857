#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/sdk/LocalTournamentPlatform.h"

namespace tess {

struct Options;

// A provable score: an input log replayed headless at full speed, without the player's files.
class Verifier {
public:
    // --verify LOG [--expect-score N]: prints one JSON line (score, end reason, frames, placements, lines
    // cleared, SHA-256 of the trace; the log's header and the match's seed, rules, frames and pointer
    // timings: see ReplaySummary). Exit code 0, or with --expect-score 0 only when the replay scores N;
    // 1 when it does not or the log cannot be replayed. A process that does nothing else (ownsProcess)
    // ends once the line is out, without taking the replayed game apart.
    static int Main(const Options& options, std::ostream& out, bool ownsProcess = false);

    // Starts replaying a log in a separate process of `binary` (a running game cannot host a second one)
    // and returns at once; the replay's answer is the score it submits, nothing when it fails or submits
    // nothing. Null when no process could be started.
    static std::unique_ptr<PendingReplay> StartInSubprocess(const std::string& binary, const std::string& log);
};

// --audit [--data-dir DIR]: every stored tournament match replayed, one JSON line each
// (match, seed, submittedScore, replayedScore, flags). Exit code 1 when any match has a flag.
class Audit {
public:
    static int Main(const Options& options, std::ostream& out);
};

}  // namespace tess
