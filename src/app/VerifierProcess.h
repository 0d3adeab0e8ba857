#pragma once

#include <memory>
#include <string>

#include "platform/sdk/LocalTournamentPlatform.h"

namespace tess {

// A submitted match checked by the game's own verifier (`--verify`) in a process of its own: a
// running game cannot host a second one.
class VerifierProcess {
public:
    // Starts replaying a log in a process of `binary` and returns at once; the replay's answer is the score
    // it submits, nothing when it fails or submits nothing. Null when no process could be started.
    static std::unique_ptr<PendingReplay> Start(const std::string& binary, const std::string& log);
};

}  // namespace tess
