#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Random.h"
#include "platform/core/Vec2.h"

namespace tess {

class Game;
struct Options;

// Plays whole sessions of random input through the real input path (Home, the lobby, matches,
// GameOver, results): pointer presses, drags and releases in bursts and at odd moments, presses without
// releases, points off the screen, the U and back keys, the application sent to the background and
// back, presses on every button the game reports, drags of tray pieces onto the board and into the
// trash, grabs of a piece just dropped. The invariant checker watches every frame, and the session's
// input log must replay to the same trace.
class Fuzzer {
public:
    struct Result {
        uint64_t seed = 0;
        bool dev = false;
        bool ok = true;
        std::string failure;
        int matches = 0;
        int64_t frames = 0;
        int placements = 0;
        std::vector<std::string> ends;  // each match's end reason
        nlohmann::json ToJson() const;
    };

    // One session: up to `matches` submitted matches (or a frame limit). The session's input log is
    // written to recordFile when one is given.
    static Result RunSession(uint64_t seed, bool dev, int matches,
                             const std::optional<std::string>& recordFile = std::nullopt);

    // --fuzz SEED [--fuzz-count K] [--dev]: K sessions from SEED on, one JSON line each; the tournament
    // and development modes alternate unless --dev is given. Exit code 3 when any session failed.
    static int Main(const Options& options, std::ostream& out);

    // One frame's worth of random input; public for the tests.
    explicit Fuzzer(uint64_t seed) : random_(seed) {}
    void Tick(Game& game);

private:
    struct Step {
        int action = 0;  // 0 down, 1 move, 2 up, 3 key u, 4 back key, 5 app pause, 6 app resume, 7 nothing
        Vec2 at;
    };
    bool Chance(float p) { return random_.Range(0.0f, 1.0f) < p; }
    Vec2 AnyPoint();
    void Plan(Game& game);
    void Apply(Game& game, const Step& step);

    Random random_;
    std::vector<std::vector<Step>> plan_;  // per frame, from now on
    size_t next_ = 0;
    nlohmann::json state_;
    int64_t stateFrame_ = -1000;
    bool appPaused_ = false;
};

}  // namespace tess
