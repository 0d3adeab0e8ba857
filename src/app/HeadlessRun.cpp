#include "app/HeadlessRun.h"

#include <iostream>
#include <memory>
#include <thread>

#include "app/AutoplayBot.h"
#include "app/Game.h"
#include "app/RealtimePacer.h"
#include "match/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "replay/InputLog.h"

namespace tess {

int HeadlessRun::Run(Game& game) {
    const Options& options = game.GetOptions();
    Engine& engine = game.GetEngine();
    const InputLog* replay = game.ReplayLog();
    int64_t frames = options.frames;
    if (frames < 0) frames = replay ? replay->LastFrame() : options.screenshot ? options.atFrame : 600;
    bool shot = false;
    std::optional<AutoplayBot> bot;
    if (options.autoplay) {
        bot.emplace(AutoplayBot::ForRun(options.autoplaySeed, game.Seed()));
        // Until the bot is done, but never without end.
        if (options.frames < 0) frames = AutoplayBot::FrameBudget(options.fps);
    }
    bool botDone = false;
    RealtimePacer pacer(options.fps);
    while (engine.FrameCount() < frames && !game.Finished() && !Game::StopSignal()) {
        if (bot && !bot->Tick(game)) {
            botDone = true;
            break;
        }
        game.StepOnce();
        if (options.realtime) std::this_thread::sleep_until(pacer.NextFrameAt(RealtimePacer::Clock::now()));
        if (options.screenshot && !shot && engine.FrameCount() >= options.atFrame) {
            if (!game.Screenshot(*options.screenshot)) return 1;
            shot = true;
        }
    }
    // The end of a replay: what came after its last frame (a pause, a resume) is applied too.
    if (replay && !game.Finished() && !Game::StopSignal() && engine.FrameCount() == replay->LastFrame())
        game.StepOnce();
    if (options.screenshot && !shot && !game.Screenshot(*options.screenshot)) return 1;
    std::cout << "tessaroo: " << engine.FrameCount() << " frames, scene " << engine.ActiveSceneName()
              << ", high score " << Data::HighScore() << '\n';
    // A server's run ends on where its match stands: the result, or the submission still waiting.
    if (options.server) std::cout << "tessaroo: platform " << game.State()["platform"].dump() << '\n';
    if (bot && !botDone && options.frames < 0 && !game.Finished() && !Game::StopSignal()) {
        Log::Error("autoplay did not finish its match within " + std::to_string(frames) + " frames; stopped");
        return 1;
    }
    return 0;
}

}  // namespace tess
