// Tessaroo's entry point. The window and the scenes arrive with the UI layer; until then the game
// runs its engine headless for the requested number of frames.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

int main(int argc, char** argv) {
    CLI::App app{"Tessaroo, a hexagonal block puzzle"};
    int frames = 600;
    uint64_t seed = 1;
    double fps = 60.0;
    app.add_option("--frames", frames, "Stop after this many frames");
    app.add_option("--seed", seed, "Seed of the engine's random generator");
    app.add_option("--fps", fps, "Frames per second of game time")->check(CLI::Range(1.0, 1000.0));
    CLI11_PARSE(app, argc, argv);

    tess::Engine engine(seed);
    tess::Log::Info("running the engine headless (no window yet) for " + std::to_string(frames) + " frames");
    for (int i = 0; i < frames; ++i) engine.Step(1.0 / fps);
    std::printf("tessaroo: %lld frames, %.3f s of game time\n", static_cast<long long>(engine.FrameCount()),
                engine.Time());
    return 0;
}
