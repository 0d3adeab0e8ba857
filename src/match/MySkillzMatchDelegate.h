#pragma once

#include "platform/sdk/TournamentPlatform.h"

namespace tess {

// The game's side of a tournament match: the platform calls it when a match begins and when its
// screens close.
class MySkillzMatchDelegate : public MatchDelegate {
public:
    void OnMatchWillBegin(const MatchInfo& matchInfo) override;
    void OnSkillzWillExit() override;
};

}  // namespace tess
