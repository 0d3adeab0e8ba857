#pragma once

#include <string>

#include "platform/remote/RemoteScreenModels.h"
#include "protocol/Matches.h"

namespace tess {

// Where a match stands, from the server's result document: the phase and a few words for the screen.
class ResultHeadline {
public:
    static SubmissionPhase PhaseOf(const protocol::MatchResult& result);
    static std::string Text(const protocol::MatchResult& result);
};

}  // namespace tess
