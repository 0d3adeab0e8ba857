/*
 * Gives each submission phase the fixed text that ControlState reports; a value outside the
 * enumerators ends as "sending".
 */
#include "platform/remote/RemoteScreenModels.h"

namespace tess {

const char* PhaseName(SubmissionPhase phase) {
    switch (phase) {
        case SubmissionPhase::Sending:
            return "sending";
        case SubmissionPhase::WaitingToSend:
            return "waiting_to_send";
        case SubmissionPhase::Verifying:
            return "verifying";
        case SubmissionPhase::WaitingForOpponent:
            return "waiting_for_opponent";
        case SubmissionPhase::Outcome:
            return "outcome";
    }
    return "sending";
}

}  // namespace tess
