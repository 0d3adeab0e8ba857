#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/PointerTimings.h"
#include "platform/core/EngineStage.h"
#include "platform/ui/Input.h"

namespace tess {

class Engine;
class EventSystem;

// What a replay notes of the matches it plays beyond the trace: for the last one begun (of those its log
// names), the seed and rules it played and its pointer timings. A stage of the replay's engine (a match
// begins where GamePlay loads), fed after every frame by the game.
class MatchObserver : public EngineStage {
public:
    // The rules keys in the order of Rules().
    static const std::array<std::string_view, 7>& RuleKeys();

    // headerSeed: the log's seed, which a development match plays. recordedMatches: the tournament
    // matches the log names; one begun past them (in the last frame of a log stored at a submission)
    // is not the log's and is not observed. None: every match is.
    explicit MatchObserver(uint64_t headerSeed, std::optional<size_t> recordedMatches = std::nullopt)
        : headerSeed_(headerSeed), recordedMatches_(recordedMatches) {}

    void SceneLoaded(Engine& engine) override;
    void AfterFrame(int64_t frame, const std::vector<InputEvent>& applied, bool multiTouch,
                    const EventSystem& events) {
        timings_.AfterFrame(frame, applied, multiTouch, events);
    }

    bool MatchBegun() const { return matchBegun_; }
    // Of the last match begun.
    uint64_t Seed() const { return seed_; }
    const std::array<int, 7>& Rules() const { return rules_; }
    const PointerTimings& Timings() const { return timings_; }

private:
    uint64_t headerSeed_;
    std::optional<size_t> recordedMatches_;
    bool matchBegun_ = false;
    uint64_t seed_ = 0;
    std::array<int, 7> rules_{};
    PointerTimings timings_;
};

}  // namespace tess
