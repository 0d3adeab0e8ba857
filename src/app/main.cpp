// Tessaroo's entry point.
#include "app/Game.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    tess::Options options;
    if (auto code = tess::Options::Parse(argc, argv, options)) return *code;
    tess::Game game(options);
    return game.Run();
}
