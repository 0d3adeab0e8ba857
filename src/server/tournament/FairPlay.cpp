/*
 * Compares a verifier's replay of a match with what the server knows about it, and collects the
 * disagreements as flags. A replay that failed yields a single flag and ends the judgement at
 * once; otherwise checking goes on after a flag, so one verdict can carry several. Evidence is
 * stored whether or not anything was flagged. After identity, rules and score come the match's
 * length against the server's clock and then the pointer statistics.
 */
#include "server/tournament/FairPlay.h"

#include <cmath>

namespace tess::server {

namespace {

void Flag(FairPlay::Verdict& v, const char* code, const std::string& message, nlohmann::json evidence = nullptr) {
    v.flags.push_back({{"code", code}, {"message", message}, {"evidence", std::move(evidence)}});
}

// A missing key and a value that is not a number both give the fallback. With the default NAN the
// caller can tell absence from a real 0.
double Number(const nlohmann::json& j, const char* key, double otherwise = NAN) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : otherwise;
}

}  // namespace

FairPlay::Verdict FairPlay::Judge(const Facts& f, const nlohmann::json& out, const std::string& failure, const Limits& limits) {
    Verdict v;
    if (!out.is_object() || out.contains("error")) {
        // An object reaches this line only when it has an "error" key, which the const operator[]
        // needs to be there. An error that is not a string gives way to the failure text.
        const std::string why = out.is_object() && out["error"].is_string() ? out["error"].get<std::string>() : failure;
        Flag(v, "does_not_replay", "the input log does not replay: " + why);
        v.evidence = {{"verifier", out}, {"failure", failure}};
        return v;
    }
    v.evidence = {{"verifier", out}, {"elapsedSeconds", f.elapsedSeconds}};
    if (out.value("dev", false)) Flag(v, "not_a_tournament_log", "the log is of a development run");
    if (out.value("matches", 0) != 1) Flag(v, "match_count", "the log holds " + std::to_string(out.value("matches", 0)) + " matches, not 1");
    const auto matchId = out.find("matchId");
    if (matchId == out.end() || !matchId->is_string() || *matchId != std::to_string(f.matchId))
        Flag(v, "match_id", "the log's header names another match", {{"log", matchId != out.end() ? *matchId : nlohmann::json()},
                                                                    {"ticket", std::to_string(f.matchId)}});
    const auto seed = out.find("seed");
    // JSON integers are held as signed or unsigned, so both forms are handled. A negative seed is
    // ruled out before the cast, which would turn -1 into 18446744073709551615.
    if (seed == out.end() || !seed->is_number_integer() || (seed->is_number_unsigned() ? seed->get<uint64_t>() != f.seed : seed->get<int64_t>() < 0 || static_cast<uint64_t>(seed->get<int64_t>()) != f.seed))
        Flag(v, "seed", "the log plays another seed", {{"log", seed != out.end() ? *seed : nlohmann::json()}, {"ticket", f.seed}});
    const auto rules = out.find("rules");
    nlohmann::json differing = nlohmann::json::object();
    // Walks the tournament's rules only, so a rule that just the log has raises no flag. A rule
    // missing from the log appears as null in the evidence, and all differences share one flag.
    for (const auto& [key, value] : f.rules.items())
        if (rules == out.end() || !rules->is_object() || !rules->contains(key) || (*rules)[key] != value)
            differing[key] = {{"log", rules != out.end() && rules->is_object() && rules->contains(key) ? (*rules)[key] : nlohmann::json()},
                              {"ticket", value}};
    if (!differing.empty()) Flag(v, "rules", "the log plays other rules", differing);
    // Compared only when the output holds both versions.
    if (out.contains("game") && out.contains("verifierGame") && out["game"] != out["verifierGame"])
        Flag(v, "game_version", "the log was recorded by another version of the game", {{"log", out["game"]}, {"verifier", out["verifierGame"]}});

    if (out.value("submitted", false) && out.contains("score") && out["score"].is_number_integer()) {
        // Set even when it differs from the claim, and left empty when the replay submitted no
        // whole-number score.
        v.replayedScore = out["score"].get<int64_t>();
        if (*v.replayedScore != f.claimedScore)
            Flag(v, "score", "the replay scores differently", {{"claimed", f.claimedScore}, {"replayed", *v.replayedScore}});
    } else {
        Flag(v, "not_submitted", "the replayed match submits no score");
    }
    if (out.value("runningScoreWentDown", false)) Flag(v, "running_score_down", "the running score went down in the replay");
    // Starts at 1 to compare each score with the one before, so empty and single-entry lists pass.
    // For 100, 250, 240 the flag says at 2, before 250, after 240; later drops are not listed.
    for (size_t i = 1; i < f.runningScores.size(); ++i)
        if (f.runningScores[i] < f.runningScores[i - 1]) {
            Flag(v, "reported_score_down", "a reported running score went down",
                 {{"at", i}, {"before", f.runningScores[i - 1]}, {"after", f.runningScores[i]}});
            break;
        }
    // Looking at the last report is enough: if none went down it is the highest, and a drop has
    // been flagged above.
    if (!f.runningScores.empty() && f.runningScores.back() > f.claimedScore)
        Flag(v, "reported_score_above", "a reported running score is above the final one", {{"reported", f.runningScores.back()}});
    const std::string end = out.value("endReason", "");
    // Compared exactly, so the verifier's wording and these three strings have to change together.
    if (end != "No Time Left" && end != "No Moves Left" && end != "End Game")
        Flag(v, "end_reason", "the match did not end by time, by moves or from the pause panel", {{"endReason", end}});

    // The match's length in game time against the server's clock.
    const double fps = Number(out, "fps");
    const double frames = Number(out, "matchFrames");
    // Written as !(fps > 0) so that NAN, zero and negative rates all land here, before the
    // division.
    if (!(fps > 0) || std::isnan(frames)) {
        Flag(v, "no_match_length", "the replay does not tell the match's length");
    } else {
        const double gameSeconds = frames / fps;
        v.evidence["gameSeconds"] = gameSeconds;
        // With the default limits, 180 game seconds allow from 178 to 180 * 1.1 + 45 = 243 seconds
        // on the server's clock, both ends included.
        if (gameSeconds > f.elapsedSeconds + limits.fasterSlackSeconds)
            Flag(v, "faster_than_real_time", "the match took less real time than its game time",
                 {{"gameSeconds", gameSeconds}, {"elapsedSeconds", f.elapsedSeconds}});
        else if (f.elapsedSeconds > gameSeconds * (1 + limits.slowerSlackFraction) + limits.slowerSlackSeconds)
            Flag(v, "slower_than_real_time", "the match took much more real time than its game time",
                 {{"gameSeconds", gameSeconds}, {"elapsedSeconds", f.elapsedSeconds}});
    }

    // Human plausibility.
    const auto pointer = out.value("pointer", nlohmann::json::object());
    const auto reaction = pointer.value("reaction", nlohmann::json::object());
    const auto press = pointer.value("press", nlohmann::json::object());
    v.evidence["pointer"] = pointer;
    // A missing count reads as 0 and skips the block, given a positive minSamples. With enough
    // samples, a missing median or p10 also reads as 0 and counts as too fast. Regularity is
    // tested only when the speed passes, so the block adds at most one flag.
    if (limits.humanChecks && Number(reaction, "count", 0) >= limits.minSamples) {
        if (Number(reaction, "median", 0) < limits.minMedianReactionMs || Number(reaction, "p10", 0) < limits.minReactionP10Ms)
            Flag(v, "reaction_too_fast", "pieces were taken faster than a person reacts", reaction);
        else if (Number(reaction, "stdev", 0) < limits.minReactionStdevMs)
            Flag(v, "reaction_too_regular", "every piece was taken after the same time", reaction);
    }
    if (limits.humanChecks && Number(press, "count", 0) >= limits.minSamples) {
        if (Number(press, "median", 0) < limits.minMedianPressMs)
            Flag(v, "press_too_short", "presses were shorter than a finger's", press);
        else if (Number(press, "max", 0) - Number(press, "p10", 0) < limits.minPressRangeMs)
            Flag(v, "press_too_regular", "nine presses in ten lasted the same time", press);
    }
    return v;
}

}  // namespace tess::server
