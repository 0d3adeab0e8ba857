#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tess {

// The command line of the game.
struct Options {
    bool headless = false;
    bool control = false;
    bool dev = false;
    bool autoplay = false;
    bool verbose = false;
    std::optional<std::string> screenshot;
    int64_t atFrame = 30;
    int64_t frames = -1;  // -1: until the window closes (or, headless, until the run is over)
    std::optional<uint64_t> seed;
    std::optional<std::string> dataDir;
    std::optional<std::string> rules;
    std::optional<std::string> record;
    std::optional<std::string> replay;
    std::optional<std::string> trace;
    std::optional<std::string> verify;  // replay this log and print what it scores
    std::optional<int> expectScore;
    bool audit = false;
    bool checkInvariants = false;
    std::optional<uint64_t> fuzz;       // one fuzzing session from this seed
    int fuzzMatches = 2;
    int fuzzCount = 1;
    // This program, to replay a submitted match in a process of its own; empty: not replayed.
    std::string verifierBinary;
    double fps = 60.0;
    int windowWidth = 540;
    int windowHeight = 960;

    // Parses argv; on --help or an error prints to the console and returns the exit code to use.
    static std::optional<int> Parse(int argc, char** argv, Options& out);
};

}  // namespace tess
