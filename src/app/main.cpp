// Tessaroo's entry point.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <iostream>

#include "app/Audit.h"
#include "app/Fuzzer.h"
#include "app/Game.h"
#include "app/InvariantChecker.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/RunLoop.h"
#include "app/Verifier.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"

namespace {
// A checked run ends by replaying its own input log: the replay must tell the same story.
int CheckReplay(const std::string& log, const std::vector<std::string>& played) {
    // Code 3 sets a violated invariant apart from the 1 returned for an exception. The log must
    // replay at all before the two traces can be compared.
    std::string error;
    std::vector<std::string> replayed;
    if (!tess::Replay::RunText(log, error, &replayed)) {
        std::fprintf(stderr, "tessaroo: invariant violated: the run's input log does not replay: %s\n", error.c_str());
        return 3;
    }
    if (auto diff = tess::InvariantChecker::CompareTraces(played, replayed)) {
        std::fprintf(stderr, "tessaroo: invariant violated: %s\n", diff->c_str());
        return 3;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    tess::Options options;
    if (auto code = tess::Options::Parse(argc, argv, options)) return *code;
    // Before anything logs: --verify, --audit and --fuzz never make a Game, which would set it.
    tess::Log::SetLevel(options.Logging());
    tess::Game::InstallStopSignals();
    try {
        if (options.verify) return tess::Verifier::Main(options, std::cout, true);
        if (options.audit) return tess::Audit::Main(options, std::cout);
        if (options.fuzz) return tess::Fuzzer::Main(options, std::cout);
        char self[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) options.verifierBinary.assign(self, static_cast<size_t>(n));
        std::string log;
        std::vector<std::string> trace;
        int code = 0;
        {
            tess::Game game(options);
            code = tess::RunLoop::Run(game);
            // An input log or trace cut short is a failed run, whatever else went well.
            if (!game.Conclude() && code == 0) code = 1;
            // A replay's scenes are thousands of objects: freeing them one by one only delays the exit.
            if (game.MayEndWithoutTeardown()) game.EndProcess(code);
            if (options.checkInvariants && !options.replay && !game.Violation()) {
                log = game.SessionLog();
                trace = tess::Trace::Captured();
            }
        }
        if (code == 0 && !log.empty()) code = CheckReplay(log, trace);
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaroo: %s\n", e.what());
        return 1;
    }
}
