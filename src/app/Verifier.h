#pragma once

#include <ostream>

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
};

}  // namespace tess
