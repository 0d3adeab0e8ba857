// Tessaroo's entry point.
#include <cstdio>
#include <exception>

#include "app/Game.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    tess::Options options;
    if (auto code = tess::Options::Parse(argc, argv, options)) return *code;
    tess::Game::InstallStopSignals();
    try {
        tess::Game game(options);
        return game.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaroo: %s\n", e.what());
        return 1;
    }
}
