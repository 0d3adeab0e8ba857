/*
 * Boils a run's trace, one JSON event per line, down to a result that can be written as JSON.
 * FromTrace hashes each line and walks the events in order, starting the per-match fields afresh
 * at each GamePlay scene, so they end up describing the last match counted, while the submitted
 * scores, the match count and the score-drop flag cover the run. It leaves fields such as seed,
 * rules and pointer statistics at their defaults. ToJson writes unset optionals as null.
 */
#include "replay/ReplaySummary.h"

#include "replay/GameVersion.h"
#include "replay/TraceDigest.h"

namespace tess {

nlohmann::json ReplaySummary::ToJson() const {
    return {{"score", score},
            {"endReason", endReason},
            {"submitted", submitted},
            {"frames", frames},
            {"placements", placements},
            {"linesCleared", linesCleared},
            {"matches", matches},
            {"submittedScores", submittedScores},
            {"runningScoreWentDown", runningScoreWentDown},
            {"traceSha256", traceSha256},
            {"matchStartFrame", matchStartFrame ? nlohmann::json(*matchStartFrame) : nullptr},
            {"submitFrame", submitFrame ? nlohmann::json(*submitFrame) : nullptr},
            {"matchFrames",
             matchStartFrame && submitFrame ? nlohmann::json(*submitFrame - *matchStartFrame) : nullptr},
            {"dev", dev},
            {"fps", fps},
            {"game", game ? nlohmann::json(*game) : nullptr},
            {"verifierGame", GameVersion::Current()},
            {"matchId", matchId ? nlohmann::json(*matchId) : nullptr},
            {"seed", seed},
            {"rules", rules ? nlohmann::json(*rules) : nullptr},
            {"pointer", {{"reaction", reaction.ToJson()}, {"press", press.ToJson()}}}};
}

ReplaySummary ReplaySummary::FromTrace(const std::vector<std::string>& trace, int64_t frames,
                                       std::optional<size_t> recordedMatches) {
    ReplaySummary s;
    size_t platformMatches = 0;
    bool pastTheLog = false;  // a match the log does not name has begun: the rest is only hashed
    s.frames = frames;
    TraceDigest hash;
    int lastRunning = 0;
    int64_t matchWillBegin = -1;  // the platform's announcement, just before GamePlay loads; -1: none yet
    for (const std::string& line : trace) {
        hash.AddLine(line);
        if (pastTheLog) continue;
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        const std::string type = j.value("type", "");
        const int64_t frame = j.value("frame", int64_t(0));
        if (type == "match") {
            // With one recorded match, the second "match" line stops the counting; without a
            // number there is no limit.
            if (recordedMatches && ++platformMatches > *recordedMatches) {
                pastTheLog = true;
                continue;
            }
            matchWillBegin = frame;
        } else if (type == "scene" && j.value("name", "") == "GamePlay") {
            ++s.matches;
            // Announced at frame 40, loaded at 55 and submitted at 3040, a match gets matchFrames
            // 3000; with no announcement it counts from 55.
            s.matchStartFrame = matchWillBegin >= 0 ? matchWillBegin : frame;
            matchWillBegin = -1;
            s.submitFrame.reset();
            s.placements = s.linesCleared = 0;
            s.endReason.clear();
            s.submitted = false;
            // Otherwise the new match's first score would look like a drop from the last one's.
            lastRunning = 0;
            s.score = 0;
        } else if (type == "score") {
            const int score = j.value("score", 0);
            if (score < lastRunning) s.runningScoreWentDown = true;
            lastRunning = score;
            // Scores after a submit still feed the drop check but no longer replace the submitted
            // score.
            if (!s.submitted) s.score = score;
        } else if (type == "placement") {
            ++s.placements;
            s.linesCleared += j.value("linesCleared", 0);
        } else if (type == "gameover") {
            // The first reason given in a match stands.
            if (s.endReason.empty()) s.endReason = j.value("reason", "");
        } else if (type == "submit") {
            s.submitted = true;
            s.submitFrame = frame;
            s.score = j.value("score", 0);
            s.submittedScores.push_back(s.score);
        }
    }
    // Also applies to a submitted match whose trace gave no reason.
    if (s.endReason.empty()) s.endReason = "abandoned";
    s.traceSha256 = hash.Hex();
    return s;
}

}  // namespace tess
