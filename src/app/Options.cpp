/*
 * Turns the command line into an Options value and decides whether the run may go ahead. CLI11
 * checks each value on its own and stores it in the caller's struct; the tests written out after
 * that look at combinations, so they need the whole line to be read first. A usage mistake ends in
 * a message and UsageError, while an accepted line gets its derived fields last. Logging then
 * works on the parsed fields and folds two options into one level.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "app/ServerAddress.h"
#include "replay/GameVersion.h"
#include "replay/InputLog.h"

namespace tess {

namespace {
// Seeds are whole numbers from 0; the parser alone would take "-1" as the largest one.
std::string WholeNumber(const std::string& value) {
    // CLI11 runs this on the raw text before converting it, and takes an empty result as approval.
    // Twenty is the digit count of the largest value in the message. The empty test is needed
    // because all_of holds for an empty string.
    const bool digits = !value.empty() && value.size() <= 20 &&
                        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? std::string() : "must be a whole number from 0 to 18446744073709551615";
}

constexpr const char* ExitCodes = R"(Exit codes:
  0        the run ended as asked
  1        it could not run or failed (no window, an unreadable replay log, an output that cannot be
           written whole, an autoplay run without an end; --verify --expect-score and --audit: a mismatch)
  2        usage error (an unknown option, a value out of range, options that do not go together)
  3        --check-invariants found a violation
  128 + N  stopped by signal N (143 SIGTERM, 130 SIGINT, 129 SIGHUP)
)";
}  // namespace

// An explicit --log-level wins over --verbose, so "-v --log-level error" logs errors only. The
// last return serves "warning", the one other name the parser's IsMember check lets through.
LogLevel Options::Logging() const {
    if (!logLevel) return verbose ? LogLevel::Info : LogLevel::Warning;
    if (*logLevel == "debug") return LogLevel::Debug;
    if (*logLevel == "info") return LogLevel::Info;
    if (*logLevel == "error") return LogLevel::Error;
    return LogLevel::Warning;
}

// No value means the run should go on; a number is the exit code to stop with. On a usage error o
// may already be partly filled, so it is not to be used then.
std::optional<int> Options::Parse(int argc, char** argv, Options& o) {
    CLI::App app{"Tessaroo, a hexagonal block puzzle"};
    app.footer(ExitCodes);
    // CLI11 reports --version by throwing, as it does for --help, so this too ends in the catch
    // below and gives 0.
    app.set_version_flag("--version", "tessaroo " + std::string(GameVersion::Current()),
                         "Print the game's version");
    // Each registration binds a field of o by reference. Parsing writes the fields whose options
    // were given, and the others keep the values they came in with.
    app.add_flag("--headless", o.headless, "Run without a window");
    app.add_flag("--control", o.control, "Headless control: JSON commands on stdin, answers on stdout");
    app.add_flag("--dev", o.dev, "Development mode: no tournament platform");
    app.add_flag("--autoplay", o.autoplay, "A bot plays through the real pointer path");
    app.add_option("--autoplay-seed", o.autoplaySeed, "Seed of the bot's own choices (default: from --seed)")
        ->check(WholeNumber);
    app.add_flag("-v,--verbose", o.verbose, "Log info lines too (--log-level info)");
    app.add_option("--log-level", o.logLevel,
                   "Lowest level logged: debug (each drag movement too), info, warning (default), error")
        ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
    app.add_option("--screenshot", o.screenshot, "Render off-screen and write a PNG (with --at-frame)");
    app.add_option("--at-frame", o.atFrame, "Frame of the screenshot")->check(CLI::NonNegativeNumber);
    app.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--seed", o.seed, "Seed of the engine's generator and of the local tournament")
        ->check(WholeNumber);
    // An empty name would leave the player's real folder in use, unasked.
    app.add_option("--data-dir", o.dataDir, "Folder of the preferences, match records and event log")
        ->check([](const std::string& dir) {
            return dir.empty() ? std::string("must name a folder") : std::string();
        });
    app.add_option("--rules", o.rules, "JSON rules file of the local tournament")->check(CLI::ExistingFile);
    app.add_option("--record", o.record, "Write the input log of the run");
    app.add_option("--replay", o.replay, "Play an input log back")->check(CLI::ExistingFile);
    app.add_option("--trace", o.trace, "Write game events as JSON lines");
    app.add_option("--match-id", o.matchId,
                   "Id of the server's ticket for this tournament match (into the input log)")
        ->check([](const std::string& id) {
            return InputLog::IsMatchId(id) ? std::string() : "must be 1 to 64 of A-Z, a-z, 0-9, _ and -";
        });
    app.add_option("--verify", o.verify, "Replay an input log headless and print its score as JSON")
        ->check(CLI::ExistingFile);
    app.add_option("--expect-score", o.expectScore, "With --verify: exit 0 only when the replay scores this");
    app.add_flag("--audit", o.audit,
                 "Replay every stored tournament match (against the --rules tournament) and print one JSON "
                 "line each");
    app.add_flag("--check-invariants", o.checkInvariants, "Check the match's invariants after every frame");
    app.add_option("--fuzz", o.fuzz, "Play one session of random input from this seed, invariants checked")
        ->check(WholeNumber);
    app.add_option("--fuzz-matches", o.fuzzMatches, "Matches in a fuzzing session")->check(CLI::Range(1, 1000));
    app.add_option("--fuzz-count", o.fuzzCount, "Fuzzing sessions, from the --fuzz seed on")->check(CLI::Range(1, 1000000));
    app.add_option("--fps", o.fps, "Frames per second (game time per frame is 1/fps)")->check(CLI::Range(MinFps, MaxFps));
    app.add_option("--server", o.server,
                   "Play the tournaments of this tessaroo-server (https; http only on loopback)");
    app.add_option("--tournament", o.tournament, "With --server and --autoplay: the tournament to join")
        ->check(CLI::PositiveNumber);
    app.add_flag("--realtime", o.realtime, "Headless: keep game time at or behind the wall clock");
    app.add_option("--window-size", o.windowWidth, "Window width in pixels (height follows the portrait shape)")
        ->check(CLI::Range(180, 4000));
    app.add_flag("--report-first-frame", o.reportFirstFrame,
                 "In a window: print \"first-frame <monotonic ns>\" once the first frame is on screen");
    app.add_flag("--report-heap-calls", o.reportHeapCalls,
                 "In a window: print \"heap-calls ...\" for each drawn frame that used the heap, and per scene at exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help answers and succeeds; anything else is a usage error, whatever the parser's own code.
        const int code = app.exit(e);
        // The call to exit has already printed the help, the version or the error text, so nothing
        // more is written here.
        return code == 0 ? 0 : UsageError;
    }
    // Whether the option was given has to come from the parser, because atFrame is a plain number
    // that holds some value either way.
    if (app.count("--at-frame") && !o.screenshot) {
        std::cerr << "tessaroo: --at-frame picks the frame of a --screenshot; there is none\n";
        return UsageError;
    }
    // The parser refuses negative frame counts, so a negative frames can only mean that no limit
    // was given. With --frames 100, frame 100 is accepted and 101 is refused.
    if (o.screenshot && o.frames >= 0 && app.count("--at-frame") && o.atFrame > o.frames) {
        std::cerr << "tessaroo: --at-frame " << o.atFrame << " is beyond --frames " << o.frames
                  << ": that frame is never shown\n";
        return UsageError;
    }
    // A match id names a tournament match this run records; anything else has no match of its own to name
    // (a replay or verification plays the id its log holds).
    if (o.matchId && (o.dev || o.replay || o.verify || o.audit || o.fuzz)) {
        // Names the first conflicting option in this order, even when several were given. The last
        // branch needs no test: the condition above leaves only --fuzz.
        const char* other = o.dev      ? "--dev"
                            : o.replay ? "--replay"
                            : o.verify ? "--verify"
                            : o.audit  ? "--audit"
                                       : "--fuzz";
        std::cerr << "tessaroo: --match-id names a tournament match; it cannot be used with " << other
                  << '\n';
        return UsageError;
    }
    // Asking the parser by name treats flags and valued options alike, and also catches a --seed
    // that merely repeats the default. The loop stops at the first one given, in list order.
    if (o.server) {
        // The ticket alone says what the match plays.
        for (const char* given :
             {"--seed", "--rules", "--match-id", "--dev", "--replay", "--verify", "--audit", "--fuzz"})
            if (app.count(given)) {
                std::cerr << "tessaroo: " << given
                          << " cannot be used with --server: the server's ticket decides the match\n";
                return UsageError;
            }
        // Check answers with the reason for a refusal, and an empty string lets the address
        // through.
        if (const std::string why = ServerAddress::Check(*o.server); !why.empty()) {
            std::cerr << "tessaroo: --server " << *o.server << ": " << why << '\n';
            return UsageError;
        }
    } else if (o.tournament) {
        std::cerr << "tessaroo: --tournament names a tournament of a --server; there is none\n";
        return UsageError;
    }
    // Multiplying before dividing matters in whole numbers: a width of 540 gives 8640 / 9 = 960,
    // whereas 16 / 9 taken first would be 1 and make the window square. Fractions are dropped, so
    // 1000 gives 1777.
    o.windowHeight = o.windowWidth * 16 / 9;
    // These four modes run without a window whether or not --headless was given, so later code can
    // test headless alone.
    if (o.control || o.verify || o.audit || o.fuzz) o.headless = true;
    return std::nullopt;
}

}  // namespace tess
