#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess::server {

// What a verifier's replay of a submitted log must agree with, and the limits of human play. Each
// failed check becomes a flag {code, message, evidence}; a flagged match waits for the operator.
class FairPlay {
public:
    struct Limits {
        // The match cannot take less real time than its game time; this much is clock granularity.
        double fasterSlackSeconds = 2.0;
        // Nor much more: a device whose game clock fell behind (slow or throttled on purpose) gained
        // thinking time. Beyond game time the server allows this much for loading, the network and a retry.
        double slowerSlackSeconds = 45.0;
        double slowerSlackFraction = 0.10;
        // Human play, judged from this many samples on. Set from the game's bot (reactions from 83 ms,
        // p10 133 ms; 90% of its drags exactly 300 ms) against modelled human play (reactions p10 877 ms
        // and up, drags spread over 150-1000 ms) and published simple reaction times (200-300 ms).
        bool humanChecks = true;
        int minSamples = 8;
        double minMedianReactionMs = 200;   // from a piece's appearance to the press that takes it
        double minReactionP10Ms = 150;
        double minReactionStdevMs = 8;      // every reaction alike is a machine's
        double minMedianPressMs = 40;       // a drag lasts
        double minPressRangeMs = 17;        // the longest press against the 10th percentile: within a frame is a machine
    };
    struct Facts {
        int64_t matchId = 0;
        uint64_t seed = 0;
        nlohmann::json rules = nlohmann::json::object();  // as the tournament gave them
        int64_t claimedScore = 0;
        double elapsedSeconds = 0;  // the server's clock, ticket to submission
        std::vector<int64_t> runningScores;  // as reported during the match
    };
    struct Verdict {
        std::optional<int64_t> replayedScore;
        nlohmann::json flags = nlohmann::json::array();
        nlohmann::json evidence = nlohmann::json::object();
    };
    // `verifierOutput` is the one JSON line of `tessaroo --verify` (null when it did not run to an
    // answer: then `failure` says why).
    static Verdict Judge(const Facts& facts, const nlohmann::json& verifierOutput, const std::string& failure, const Limits& limits);
};

}  // namespace tess::server
