#pragma once

#include <ostream>

namespace tess {

struct Options;

// --audit [--data-dir DIR]: every stored tournament match replayed, one JSON line each
// (match, seed, submittedScore, replayedScore, flags). Exit code 1 when any match has a flag.
class Audit {
public:
    static int Main(const Options& options, std::ostream& out);
};

}  // namespace tess
