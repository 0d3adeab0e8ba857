/*
 * Feeds a recorded input log to a new headless game, steps it to its end and condenses the
 * captured trace into a summary. RunText puts a log held in memory into a temporary file and hands
 * that to Run. Run builds the summary from the trace first; AddMatchFacts then adds the log's
 * header and the observer's notes, which both come from the game and so must be read while it
 * lives.
 */
#include "app/Replay.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Game.h"
#include "replay/InputLog.h"
#include "app/MatchObserver.h"
#include "platform/core/Engine.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Trace.h"

namespace tess {

void Replay::AddMatchFacts(ReplaySummary& s, const InputLog& log, const MatchObserver& observer) {
    const InputLog::Header& header = log.GetHeader();
    s.dev = header.dev;
    s.fps = header.fps;
    s.game = header.game;
    s.matchId = header.matchId;
    s.seed = header.seed;
    s.rules.reset();
    // The header's seed stands only when no match began; otherwise the observer's seed replaces
    // it. Without a match the rules stay unset.
    if (observer.MatchBegun()) {
        s.seed = observer.Seed();
        s.rules.emplace();
        for (size_t i = 0; i < MatchObserver::RuleKeys().size(); ++i)
            (*s.rules)[std::string(MatchObserver::RuleKeys()[i])] = observer.Rules()[i];
    }
    // What came after the submission (the results, the way back) is not the match's.
    const int64_t end = s.submitFrame.value_or(INT64_MAX);
    // At 60 fps a frame lasts about 16.67 ms, so a piece spawned in frame 100 and pressed in frame
    // 130 waited 500 ms.
    const double msPerFrame = 1000.0 / header.fps;
    std::vector<double> ms;
    for (const PointerTimings::Reaction& r : observer.Timings().Reactions())
        if (r.press <= end) ms.push_back(static_cast<double>(r.press - r.spawn) * msPerFrame);
    s.reaction = TimingStats::Of(ms);
    ms.clear();
    // A press counts by the frame it began in: one held across the submission is kept, with its
    // whole length.
    for (const PointerTimings::Press& p : observer.Timings().Presses())
        if (p.down <= end) ms.push_back(static_cast<double>(p.up - p.down) * msPerFrame);
    s.press = TimingStats::Of(std::move(ms));
}

std::optional<ReplaySummary> Replay::Run(const std::string& logFile, std::string& error,
                                         std::vector<std::string>* trace, bool checkInvariants,
                                         const Conclusion& endProcess) {
    ServiceContext::ResetStatics();
    Trace::Capture(true);
    std::optional<ReplaySummary> summary;
    try {
        Options o;
        o.headless = true;
        o.replay = logFile;
        o.checkInvariants = checkInvariants;
        // Declared inside the try, so the game is destroyed before the statics are reset at the
        // end, also when something throws.
        Game game(o);
        game.GetEngine().LoadSceneNow(0);
        // A replay told to stop (the game that started it is closing) ends at once, cleaning up after itself.
        while (!game.Finished() && !Game::StopSignal()) game.StepOnce();
        // A stop outranks a violation. Either way the summary stays empty and the caller's trace
        // is left untouched.
        if (Game::StopSignal()) {
            error = "stopped by a signal";
        } else if (game.Violation()) {
            error = *game.Violation();
        } else {
            summary = ReplaySummary::FromTrace(Trace::Captured(), game.GetEngine().FrameCount(),
                                               game.ReplayLog()->RecordedMatches());
            AddMatchFacts(*summary, *game.ReplayLog(), *game.Observer());
            if (trace) *trace = Trace::Captured();
        }
        if (endProcess && game.MayEndWithoutTeardown()) game.EndProcess(endProcess(summary, error));
    } catch (const std::exception& e) {
        error = e.what();
    }
    ServiceContext::ResetStatics();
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
        // The block ends the stream's life, so the text is flushed to the file before Run opens it
        // by name.
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << logText;
    }
    // No Conclusion is passed on: Run has to return here for the file to be removed.
    auto summary = Run(name, error, trace, checkInvariants);
    std::error_code ec;
    std::filesystem::remove(name, ec);
    return summary;
}

}  // namespace tess
