/*
 * Turns a match's status string into a screen phase and a short line of text. The two functions
 * test the status separately, so a new status may need handling for both.
 */
#include "platform/remote/ResultHeadline.h"

namespace tess {

namespace {

std::string Against(const protocol::MatchResult& r) {
    if (!r.opponent) return "";
    std::string s = " against " + r.opponent->name;
    // The score is optional: name Ann with score 120 gives " against Ann (120)", without a score
    // just " against Ann".
    if (r.opponent->score) s += " (" + std::to_string(*r.opponent->score) + ")";
    return s;
}

}  // namespace

SubmissionPhase ResultHeadline::PhaseOf(const protocol::MatchResult& r) {
    if (protocol::IsFinalStatus(r.status)) return SubmissionPhase::Outcome;
    if (r.status == "waiting_for_opponent") return SubmissionPhase::WaitingForOpponent;
    return SubmissionPhase::Verifying;
}

std::string ResultHeadline::Text(const protocol::MatchResult& r) {
    const auto& s = r.status;
    if (s == "won") return "You won" + Against(r);
    if (s == "lost") return "You lost" + Against(r);
    if (s == "tie") return "A tie" + Against(r);
    if (s == "refunded") return "No opponent came: your entry fee is refunded";
    if (s == "ranked") return "Verified: the prizes are paid when the tournament closes";
    if (s == "practice") return "Verified score " + std::to_string(r.verifiedScore.value_or(0));
    if (s == "forfeit") return "Forfeit: this match does not count";
    if (s == "flagged") {
        // Only the first flag is shown, and its code stands in when its message is empty.
        std::string why = r.flags.empty() ? std::string("under review") : r.flags.front().message;
        if (why.empty()) why = r.flags.front().code;
        return "Flagged for review: " + why;
    }
    if (s == "waiting_for_opponent") return "Waiting for your opponent";
    // Any status not matched above lands here too, in line with the fallback in PhaseOf.
    return "Verifying";
}

}  // namespace tess
