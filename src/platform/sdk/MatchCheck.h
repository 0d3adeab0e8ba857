#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/MatchRecordStore.h"
#include "platform/sdk/TournamentPlatform.h"

namespace tess {

// What the replay of a stored match's input log says the match played: the seed of its match and the
// rules it was played with (nothing when no match began in it).
struct PlayedMatch {
    uint64_t seed = 0;
    std::optional<std::map<std::string, int>> rules;
};

// The checks that hold a stored match against its own input log and against the tournament it is ranked
// in. The local records live on the player's machine, so a record can be edited, another log put in it
// or one log stored twice; what can be seen is checked by the audit and before a match is ranked.
class MatchCheck {
public:
    // The flags of a record whose log replayed to `played`: the log's seed or rules are not the record's.
    static std::vector<std::string> AgainstLog(const MatchRecord& record, const PlayedMatch& played);
    // The flag of a record played with other rules than the tournament's (an easier match is not the
    // tournament's match); nothing when they agree.
    static std::optional<std::string> AgainstTournament(const std::string& recordRulesJson,
                                                        const TournamentPlatform::Rules& tournament);
    // The flag of a match whose whole input log (`log`, or read from the store when not given and another
    // record has its seed) is also stored for another record of that seed (the same log stored twice);
    // nothing when no other record holds it.
    static std::optional<std::string> LogStoredTwice(MatchRecordStore& store, int64_t match, uint64_t seed,
                                                     const std::string* log = nullptr);
};

}  // namespace tess
