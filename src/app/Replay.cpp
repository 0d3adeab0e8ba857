#include "app/Replay.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Game.h"
#include "app/GameVersion.h"
#include "app/InputLog.h"
#include "app/MatchObserver.h"
#include "app/Sha256.h"
#include "match/Data.h"
#include "match/GameOverManager.h"
#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "screen/SwipeDetector.h"
#include "visual/AndroidBackButton.h"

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

ReplaySummary Replay::Summarize(const std::vector<std::string>& trace, int64_t frames) {
    ReplaySummary s;
    s.frames = frames;
    Sha256 hash;
    int lastRunning = 0;
    int64_t matchWillBegin = -1;  // the platform's announcement, just before GamePlay loads; -1: none yet
    for (const std::string& line : trace) {
        hash.Update(line);
        hash.Update("\n");
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        const std::string type = j.value("type", "");
        const int64_t frame = j.value("frame", int64_t(0));
        if (type == "match") {
            matchWillBegin = frame;
        } else if (type == "scene" && j.value("name", "") == "GamePlay") {
            ++s.matches;
            s.matchStartFrame = matchWillBegin >= 0 ? matchWillBegin : frame;
            matchWillBegin = -1;
            s.submitFrame.reset();
            s.placements = s.linesCleared = 0;
            s.endReason.clear();
            s.submitted = false;
            lastRunning = 0;
            s.score = 0;
        } else if (type == "score") {
            const int score = j.value("score", 0);
            if (score < lastRunning) s.runningScoreWentDown = true;
            lastRunning = score;
            if (!s.submitted) s.score = score;
        } else if (type == "placement") {
            ++s.placements;
            s.linesCleared += j.value("linesCleared", 0);
        } else if (type == "gameover") {
            if (s.endReason.empty()) s.endReason = j.value("reason", "");
        } else if (type == "submit") {
            s.submitted = true;
            s.submitFrame = frame;
            s.score = j.value("score", 0);
            s.submittedScores.push_back(s.score);
        }
    }
    if (s.endReason.empty()) s.endReason = "abandoned";
    s.traceSha256 = hash.Hex();
    return s;
}

void Replay::AddMatchFacts(ReplaySummary& s, const InputLog& log, const MatchObserver& observer) {
    const InputLog::Header& header = log.GetHeader();
    s.dev = header.dev;
    s.fps = header.fps;
    s.game = header.game;
    s.matchId = header.matchId;
    s.seed = header.seed;
    s.rules.reset();
    if (observer.MatchBegun()) {
        s.seed = observer.Seed();
        s.rules.emplace();
        for (size_t i = 0; i < MatchObserver::RuleKeys().size(); ++i)
            (*s.rules)[std::string(MatchObserver::RuleKeys()[i])] = observer.Rules()[i];
    }
    // What came after the submission (the results, the way back) is not the match's.
    const int64_t end = s.submitFrame.value_or(INT64_MAX);
    const double msPerFrame = 1000.0 / header.fps;
    std::vector<double> ms;
    for (const PointerTimings::Reaction& r : observer.Timings().Reactions())
        if (r.press <= end) ms.push_back(static_cast<double>(r.press - r.spawn) * msPerFrame);
    s.reaction = TimingStats::Of(ms);
    ms.clear();
    for (const PointerTimings::Press& p : observer.Timings().Presses())
        if (p.down <= end) ms.push_back(static_cast<double>(p.up - p.down) * msPerFrame);
    s.press = TimingStats::Of(std::move(ms));
}

void Replay::ResetProcessState() {
    Data::ResetForTests();
    GameParam::ResetForTests();
    SwipeDetector::ResetForTests();
    AndroidBackButton::ResetForTests();
    GameOverManager::ResetForTests();
    Trace::ResetForTests();
}

std::optional<ReplaySummary> Replay::Run(const std::string& logFile, std::string& error,
                                         std::vector<std::string>* trace, bool checkInvariants,
                                         const Conclusion& endProcess) {
    ResetProcessState();
    Trace::Capture(true);
    std::optional<ReplaySummary> summary;
    try {
        Options o;
        o.headless = true;
        o.replay = logFile;
        o.checkInvariants = checkInvariants;
        Game game(o);
        game.GetEngine().LoadSceneNow(0);
        // A replay told to stop (the game that started it is closing) ends at once, cleaning up after itself.
        while (!game.Finished() && !Game::StopSignal()) game.StepOnce();
        if (Game::StopSignal()) {
            error = "stopped by a signal";
        } else if (game.Violation()) {
            error = *game.Violation();
        } else {
            summary = Summarize(Trace::Captured(), game.GetEngine().FrameCount());
            AddMatchFacts(*summary, *game.ReplayLog(), *game.Observer());
            if (trace) *trace = Trace::Captured();
        }
        if (endProcess && game.MayEndWithoutTeardown()) game.EndProcess(endProcess(summary, error));
    } catch (const std::exception& e) {
        error = e.what();
    }
    ResetProcessState();
    return summary;
}

std::optional<ReplaySummary> Replay::RunText(const std::string& logText, std::string& error,
                                             std::vector<std::string>* trace, bool checkInvariants) {
    // A private file (mkstemp: created atomically, mode 0600) that only this call uses.
    std::string name = (std::filesystem::temp_directory_path() / "tessaroo-log-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = "cannot create a temporary file for the input log";
        return std::nullopt;
    }
    ::close(fd);
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << logText;
    }
    auto summary = Run(name, error, trace, checkInvariants);
    std::error_code ec;
    std::filesystem::remove(name, ec);
    return summary;
}

}  // namespace tess
