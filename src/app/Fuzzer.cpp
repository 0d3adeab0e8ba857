/*
 * Plays seeded sessions of random input on a headless game and reports each as a JSON line. A
 * session builds its game in a temporary folder, then alternates two calls: Tick pushes input and
 * StepOnce runs the frame that takes it. Tick empties a queue of frames and, when it runs out,
 * plans a new gesture from the game's reported state. A session without a violation then has its
 * input log replayed, and both traces must agree. Choices depend on the order of the random draws,
 * so reordering them changes what a seed plays.
 */
#include "app/Fuzzer.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/AutoplayBot.h"
#include "app/Game.h"
#include "app/InvariantChecker.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"

namespace tess {

namespace {
constexpr float Width = 1080, Height = 1920;
// 1.5 * 192 = 288. Plan aims at a cell with an offset of 16 - 288 = -272, so a cell at y 1000 is
// aimed at with the pointer at y 728.
constexpr float LiftPixels = 1.5f * 192.0f;

// Searches the text without parsing it, so it relies on trace lines being compact JSON with no
// space after the colon. A line counts once at most.
int Count(const std::vector<std::string>& trace, const std::string& type) {
    int n = 0;
    const std::string needle = "\"type\":\"" + type + "\"";
    for (const auto& line : trace)
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}
}  // namespace

nlohmann::json Fuzzer::Result::ToJson() const {
    nlohmann::json j = {{"seed", seed},       {"mode", dev ? "dev" : "tournament"}, {"ok", ok}, {"matches", matches},
                        {"frames", frames},   {"placements", placements}, {"ends", ends}};
    if (!ok) {
        j["failure"] = failure;
        j["replay"] = "tessaroo --fuzz " + std::to_string(seed) + (dev ? " --dev" : "") + " --record fuzz.jsonl";
    }
    return j;
}

// The margin of 600 must stay below one screen size, since Game::PushPointer refuses points
// farther out. Braces evaluate left to right, so x is drawn before y.
Vec2 Fuzzer::AnyPoint() {
    // Mostly on the screen, now and then well off it.
    if (Chance(0.1f)) return {random_.Range(-600.0f, Width + 600.0f), random_.Range(-600.0f, Height + 600.0f)};
    return {random_.Range(0.0f, Width), random_.Range(0.0f, Height)};
}

// Queues one gesture as a list of frames; an empty entry lets a frame pass without input. The
// queue itself may stay empty, as for the back key on Home, and Tick then plans again in the next
// frame.
void Fuzzer::Plan(Game& game) {
    plan_.clear();
    next_ = 0;
    auto frame = [this](std::vector<Step> steps) { plan_.push_back(std::move(steps)); };
    auto wait = [&](int frames) {
        for (int i = 0; i < frames; ++i) frame({});
    };
    const int64_t now = game.GetEngine().FrameCount();
    // The state is kept until it is 6 frames old, so reported positions may lag the game by up to
    // 5 frames. stateFrame_ starts at -1000, which makes the first plan read it.
    if (now - stateFrame_ >= 6) {
        state_ = game.State();
        stateFrame_ = now;
    }
    std::vector<std::pair<std::string, Vec2>> buttons;
    for (const auto& b : state_["buttons"])
        if (b["visible"].get<bool>()) buttons.emplace_back(b["name"], Vec2(b["x"].get<float>(), b["y"].get<float>()));
    const std::string scene = state_.value("scene", "");
    const auto cells = AutoplayBot::ReadCells(state_);
    const auto tray = AutoplayBot::ReadTray(state_);

    // The pause panel mostly goes away again, so that matches go on to their other ends.
    if (state_.contains("pause") && state_["pause"].value("visible", false) && Chance(0.7f))
        for (const auto& [name, at] : buttons)
            if (name == "pause_continue") {
                frame({{0, at}});
                frame({{2, at}});
                wait(40);
                return;
            }
    // In a match, mostly play: drags make the placements whose races matter.
    const bool playing = scene == "GamePlay" && !tray.empty();
    // One roll picks the gesture. A branch that lacks its buttons, tray or cells passes the roll
    // on: 0.3 without buttons becomes a drag, or a burst if there is nothing to drag.
    float r = random_.Range(0.0f, 1.0f);
    // Moves 70% of the button presses to the drag branch: during play presses fall from 20% to 6%
    // and drags rise from 27% to 41%.
    if (playing && r >= 0.25f && r < 0.45f && !Chance(0.3f)) r = 0.5f;
    if (r < 0.25f) {
        wait(static_cast<int>(random_.Below(30)));
    } else if (r < 0.45f && !buttons.empty()) {
        // A press on a reported button: quick, slow, or released somewhere else.
        auto [name, at] = buttons[random_.Below(static_cast<uint32_t>(buttons.size()))];
        // Leaving the game from Home ends the session early; rarely worth it.
        if (name == "quit" && !Chance(0.05f)) return wait(1);
        // Ending from the pause panel every time would leave the other ends unreached.
        if (name == "pause_end" && !Chance(0.1f)) return wait(1);
        frame({{0, at}});
        wait(static_cast<int>(random_.Below(Chance(0.2f) ? 40 : 3)));
        frame({{2, Chance(0.9f) ? at : AnyPoint()}});
    } else if (r < 0.72f && !tray.empty() && !cells.empty()) {
        // Drag a tray piece: to its best place, a random cell, the trash, or off the board.
        const auto& piece = tray[random_.Below(static_cast<uint32_t>(tray.size()))];
        // Stays the target when there is no best move, when no trash button is reported, and for
        // the last 10% of picks.
        Vec2 to = AnyPoint();
        const float pick = random_.Range(0.0f, 1.0f);
        if (pick < 0.55f) {
            if (auto move = AutoplayBot::BestMove(cells, {piece}))
                to = cells[static_cast<size_t>(move->landing)].position + Vec2(0, 16 - LiftPixels);
        } else if (pick < 0.75f) {
            to = cells[random_.Below(static_cast<uint32_t>(cells.size()))].position + Vec2(0, 16 - LiftPixels);
        } else if (pick < 0.9f) {
            for (const auto& [name, at] : buttons)
                if (name == "trash") to = at;
        }
        frame({{0, piece.origin}});
        frame({{1, piece.origin + Vec2(0, 16)}});
        const int steps = 1 + static_cast<int>(random_.Below(10));
        for (int i = 1; i <= steps; ++i) frame({{1, Vec2::Lerp(piece.origin + Vec2(0, 16), to, float(i) / steps)}});
        wait(static_cast<int>(random_.Below(12)));
        if (!Chance(0.05f)) frame({{2, to}});  // now and then the finger never lifts
        if (Chance(0.35f)) {
            // Grab what was just dropped, while it lands, and drag it elsewhere.
            wait(static_cast<int>(random_.Below(8)));
            // Undoes the aiming offset: after a release at y 728 the piece is looked for at 728 +
            // 272 = 1000, the cell's own y. The grab also follows a drag whose finger never
            // lifted, which gives a second press without a release.
            const Vec2 landed = to + Vec2(0, LiftPixels - 16);
            Vec2 elsewhere = cells.empty() ? AnyPoint()
                                           : cells[random_.Below(static_cast<uint32_t>(cells.size()))].position +
                                                 Vec2(0, 16 - LiftPixels);
            if (Chance(0.3f))
                for (const auto& [name, at] : buttons)
                    if (name == "trash") elsewhere = at;
            frame({{0, landed}});
            frame({{1, landed + Vec2(0, 16)}});
            for (int i = 1; i <= 4; ++i) frame({{1, Vec2::Lerp(landed + Vec2(0, 16), elsewhere, i / 4.0f)}});
            wait(static_cast<int>(random_.Below(10)));
            frame({{2, elsewhere}});
        }
    } else if (r < 0.84f) {
        // A burst: several events in one frame, downs without ups.
        std::vector<Step> burst;
        const int n = 2 + static_cast<int>(random_.Below(5));
        for (int i = 0; i < n; ++i) burst.push_back({static_cast<int>(random_.Below(3)), AnyPoint()});
        frame(std::move(burst));
    } else if (r < 0.92f) {
        frame({{3, {}}});  // U: shuffle
        if (Chance(0.5f)) frame({{3, {}}});
    } else if (r < 0.96f) {
        if (scene != "Home") frame({{4, {}}});  // the back key (on Home it quits)
    } else {
        // To the background and back, at once or a while later.
        frame({{5, {}}});
        if (Chance(0.3f)) {
            plan_.back().push_back({6, {}});
        } else {
            wait(static_cast<int>(random_.Below(60)));
            frame({{6, {}}});
        }
    }
}

// Results of the pushes are ignored: input the game refuses never enters a frame, so the log lacks
// it too. Keys go down and up before the same step, so none stays held.
void Fuzzer::Apply(Game& game, const Step& step) {
    switch (step.action) {
        case 0: game.PushPointer(InputAction::Down, step.at); break;
        case 1: game.PushPointer(InputAction::Move, step.at); break;
        case 2: game.PushPointer(InputAction::Up, step.at); break;
        case 3:
            game.PushKey(InputAction::Down, "u");
            game.PushKey(InputAction::Up, "u");
            break;
        case 4:
            game.PushKey(InputAction::Down, "escape");
            game.PushKey(InputAction::Up, "escape");
            break;
        case 5: game.SetApplicationPaused(true); break;
        case 6: game.SetApplicationPaused(false); break;
        default: break;
    }
}

// Takes one queue entry per call and must run before StepOnce, which consumes the input. The
// second check covers a plan that came out empty.
void Fuzzer::Tick(Game& game) {
    if (next_ >= plan_.size()) Plan(game);
    if (next_ < plan_.size())
        for (const Step& step : plan_[next_++]) Apply(game, step);
}

// Reports the first failure it meets: a violation during play skips the replay, and a log that
// does not replay skips the comparison of traces.
Fuzzer::Result Fuzzer::RunSession(uint64_t seed, bool dev, int matches, const std::optional<std::string>& recordFile) {
    Result result;
    result.seed = seed;
    result.dev = dev;
    std::string folder = (std::filesystem::temp_directory_path() / "tessaroo-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        result.ok = false;
        result.failure = "cannot create a data folder";
        return result;
    }
    // A generator apart from the fuzzer's own, with a different seed value, so drawing the rules
    // does not shift the gestures.
    Random random(seed ^ 0x5bd1e995ULL);
    // Short matches with few allowances reach the ends quickly; now and then a long one with nothing to
    // trash or shuffle, which fills the board until no move is left.
    const bool clog = random.Below(4) == 0;
    const int seconds = clog ? 240 : random.Range(8, 40);
    const std::string rules = (std::filesystem::path(folder) / "rules.json").string();
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the Game constructor reads it.
    std::ofstream(rules) << nlohmann::json{{"time", seconds},
                                           {"trashes", clog ? 0 : random.Range(0, 3)},
                                           {"shuffles", clog ? 0 : random.Range(0, 3)}}
                                .dump();

    ServiceContext::ResetStatics();
    // The promotion buttons go through xdg-open, which BROWSER points at a command that does nothing.
    ::setenv("BROWSER", "true", 1);
    std::string log;
    std::vector<std::string> played;
    {
        // The scope ends the game before the replay starts: a Game installs process-wide services
        // and its destructor takes them away. The log and trace are copied out first.
        Options o;
        o.headless = true;
        o.dev = dev;
        o.seed = seed;
        o.dataDir = folder;
        o.rules = rules;
        o.checkInvariants = true;
        if (recordFile) o.record = recordFile;
        Game game(o);
        game.GetEngine().LoadSceneNow(0);
        Fuzzer fuzzer(seed);
        // The development mode plays the built-in two minutes.
        const int64_t limit = static_cast<int64_t>(matches) * ((dev ? 120 : seconds) * 60 + 1800) + 600;
        int submitted = 0;
        size_t seen = 0;
        // Quitting and a violation both finish the game; otherwise the frame limit or enough
        // submissions end the loop. Outside development mode, 3 matches of 30 seconds may take 3 *
        // (30 * 60 + 1800) + 600 = 11400 frames.
        while (!game.Finished() && game.GetEngine().FrameCount() < limit && submitted < matches) {
            fuzzer.Tick(game);
            game.StepOnce();
            const auto& trace = Trace::Captured();
            for (; seen < trace.size(); ++seen)
                if (trace[seen].find("\"type\":\"submit\"") != std::string::npos) ++submitted;
        }
        result.frames = game.GetEngine().FrameCount();
        if (game.Violation()) {
            result.ok = false;
            result.failure = *game.Violation();
        }
        log = game.SessionLog();
        played = Trace::Captured();
    }
    result.matches = Count(played, "submit");
    result.placements = Count(played, "placement");
    for (const auto& line : played)
        if (line.find("\"type\":\"gameover\"") != std::string::npos)
            result.ends.push_back(nlohmann::json::parse(line).value("reason", ""));
    if (result.ok) {
        std::string error;
        std::vector<std::string> replayed;
        if (!Replay::RunText(log, error, &replayed, true)) {
            result.ok = false;
            result.failure = "the session's input log does not replay: " + error;
        } else if (auto diff = InvariantChecker::CompareTraces(played, replayed)) {
            result.ok = false;
            result.failure = *diff;
        }
    }
    ServiceContext::ResetStatics();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return result;
}

// Needs options.fuzz to hold a value. Without --dev, odd seeds play in development mode: three
// sessions from 10 run 10 and 12 as tournaments and 11 as development.
int Fuzzer::Main(const Options& options, std::ostream& out) {
    int failures = 0;
    const uint64_t first = *options.fuzz;
    for (int i = 0; i < options.fuzzCount; ++i) {
        const uint64_t seed = first + static_cast<uint64_t>(i);
        const bool dev = options.dev || (seed % 2 == 1);
        Result r = RunSession(seed, dev, options.fuzzMatches, options.record);
        out << r.ToJson().dump() << '\n';
        out.flush();
        if (!r.ok) ++failures;
    }
    return failures ? 3 : 0;
}

}  // namespace tess
