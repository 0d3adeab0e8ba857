#include "app/RunLoop.h"

#include <csignal>
#include <iostream>
#include <string>

#include "app/ControlServer.h"
#include "app/Game.h"
#include "app/HeadlessRun.h"
#include "app/WindowRun.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/sdk/LocalTournamentPlatform.h"

namespace tess {

namespace {
const char* SignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}
}  // namespace

int RunLoop::Run(Game& game) {
    game.GetEngine().LoadSceneNow(0);
    const Options& options = game.GetOptions();
    int code = 0;
    if (options.control) {
        ControlServer server(game);
        code = server.Serve(std::cin, std::cout);
    } else {
        code = options.headless ? HeadlessRun::Run(game) : WindowRun::Run(game);
    }
    if (const int signal = Game::StopSignal()) {
        // Replays of submitted matches are not waited for: they run again at the next start.
        if (auto* local = dynamic_cast<LocalTournamentPlatform*>(&TournamentPlatform::Current()))
            local->StopVerifications();
        // What must be kept is stored as the game object goes (recording, trace, preferences).
        // Asked for (Ctrl-C, a service manager), not a failure.
        Log::Info(std::string("stopped by ") + SignalName(signal) + " after frame " +
                  std::to_string(game.GetEngine().FrameCount()));
        return 128 + signal;
    }
    return game.Violation() ? 3 : code;
}

}  // namespace tess
