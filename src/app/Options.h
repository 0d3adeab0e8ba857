#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"
#include "replay/LogLimits.h"

namespace tess {

// The command line of the game.
struct Options {
    // The frame rates a run accepts, from the command line or a replay log.
    static constexpr double MinFps = LogLimits::MinFps;
    static constexpr double MaxFps = LogLimits::MaxFps;
    // The most frames a replay log or one control step may ask for.
    static constexpr int64_t MaxFrames = LogLimits::MaxFrames;
    // The exit code of a command line that cannot be run as given.
    static constexpr int UsageError = 2;

    bool headless = false;
    bool control = false;
    bool dev = false;
    bool autoplay = false;
    // The bot's own generator (its choices among equal moves); derived from --seed when not given.
    std::optional<uint64_t> autoplaySeed;
    bool verbose = false;
    // --log-level: the lowest level logged; without it -v gives info, else warnings and errors.
    std::optional<std::string> logLevel;
    LogLevel Logging() const;
    std::optional<std::string> screenshot;
    int64_t atFrame = 30;
    int64_t frames = -1;  // -1: until the window closes (or, headless, until the run is over)
    std::optional<uint64_t> seed;
    std::optional<std::string> dataDir;
    std::optional<std::string> rules;
    std::optional<std::string> record;
    std::optional<std::string> replay;
    std::optional<std::string> trace;
    // The server-issued ticket of the tournament match this run plays, written into its input logs.
    std::optional<std::string> matchId;
    std::optional<std::string> verify;  // replay this log and print what it scores
    std::optional<int> expectScore;
    bool audit = false;
    bool checkInvariants = false;
    std::optional<uint64_t> fuzz;  // one fuzzing session from this seed
    int fuzzMatches = 2;
    int fuzzCount = 1;
    // This program, to replay a submitted match in a process of its own; empty: not replayed.
    std::string verifierBinary;
    double fps = 60.0;
    // The tournament server to play on ("https://host[:port]"; plain http only on this machine), and
    // the tournament an autoplayed run joins (the first open one when not given).
    std::optional<std::string> server;
    std::optional<int64_t> tournament;
    // Makes the server's HTTP client; empty: libcurl's (the browser page passes its fetch's).
    std::function<std::unique_ptr<HttpClient>()> httpClient;
    // A headless run keeps game time at or behind the wall clock (a server refuses a match played faster).
    bool realtime = false;
    // A window run prints "first-frame <CLOCK_MONOTONIC ns>" once its first frame is presented.
    bool reportFirstFrame = false;
    // A window run counts the heap calls of each frame it draws and prints them (see Game::WindowFrame).
    bool reportHeapCalls = false;
    int windowWidth = 540;
    int windowHeight = 960;

    // Parses argv; on --help or --version (0) or a usage error (UsageError) prints to the console and returns
    // the exit code to use.
    static std::optional<int> Parse(int argc, char** argv, Options& out);
};

}  // namespace tess
