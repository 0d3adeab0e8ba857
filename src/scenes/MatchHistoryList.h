#pragma once

#include <string>
#include <vector>

#include "platform/sdk/MatchRecordStore.h"

namespace tess {

class GameObject;

// The recent matches of the local tournament as the lobby and the results screen list them: one row
// each with its number, the day it was played, its state and its score.
class MatchHistoryList {
public:
    static constexpr int MaxRows = 5;

    // A new child "History" of `parent` with the rows from `top` down; on the results screen the match
    // just played (the newest) is marked.
    static GameObject* Build(GameObject* parent, const std::vector<MatchResult>& results, float top,
                             bool markNewest);
    // "ranked", "checking" (its replay has not answered yet), "flagged", "abandoned".
    static std::string StateText(MatchResult::State state);
    // The local calendar day of an ISO-8601 UTC time ("3 Jan 2027"); empty when it is not one.
    static std::string DateText(const std::string& isoUtc);
};

}  // namespace tess
