#include <gtest/gtest.h>

#include <string>

#include "app/AutoplayBot.h"
#include "app/Game.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/io/PreferencesStore.h"
#include <SDL2/SDL.h>

#include "platform/core/ServiceContext.h"
#include "platform/render/SdlHeapCounter.h"
#include "platform/render/SdlRenderBackend.h"
#include "platform/ui/CanvasRenderer.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

// SDL's allocator counted from the start, before SDL allocates anything.
const bool sdlCounted = SdlHeapCounter::Install();

// SDL's software renderer drawing into a surface laid out as an X11 window's (32-bit, no alpha), as a
// window drawn in software gets it.
class WindowLikeSurface : public SdlRenderBackend {
public:
    WindowLikeSurface(int width, int height) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
        if (surface_) SetRenderer(SDL_CreateSoftwareRenderer(surface_));
    }
    ~WindowLikeSurface() override {
        ReleaseRenderer();
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool Ok() const { return Renderer() != nullptr; }
    void EndFrame() override {
        SDL_RenderFlush(Renderer());
        FinishFrame();
    }

private:
    SDL_Surface* surface_ = nullptr;
};

// The real GamePlay screen drawn frame after frame through the canvas to SDL's software renderer, at a
// phone window's size (540 x 960: half the reference, so glyphs and tiles land on fractional pixels):
// once every picture, glyph and stretched copy is up, a drawn frame makes SDL allocate nothing, idle,
// with a piece held still, and with a piece moving every frame.
TEST(DrawnFrameHeapCallsTest, WarmSoftwareFramesOfGamePlayMakeSdlAllocateNothing) {
    ASSERT_TRUE(sdlCounted);
    TempFolder dir;
    ServiceContext::ResetStatics();
    Options o;
    o.headless = o.dev = true;
    o.seed = 7;
    o.dataDir = dir.Path().string();
    Game game(o);
    PreferencesStore::Current().SetInt("ShouldShowTutorialOnStart", 0);
    game.GetEngine().LoadSceneNow(2);
    WindowLikeSurface window(500, 888);
    ASSERT_TRUE(window.Ok());
    CanvasRenderer canvas(window);
    auto frame = [&] {
        game.StepOnce();
        canvas.Render(game.GetEngine());
    };
    for (int i = 0; i < 150; ++i) frame();
    ASSERT_EQ(game.GetEngine().ActiveSceneName(), "GamePlay");
    {
        // A few placements first, through the real pointer path: a score to show, labels that flew.
        AutoplayBot bot(7);
        for (int i = 0; i < 420; ++i) {
            ASSERT_TRUE(bot.Tick(game));
            frame();
        }
        // Whatever the bot held goes back (dropped off the board), then the last animations end.
        ASSERT_TRUE(game.PushPointer(InputAction::Up, Vec2(540, 1900)));
        // And a while more: the clock has shown each digit once.
        for (int i = 0; i < 11 * 60; ++i) frame();
        ASSERT_GT(game.State().value("score", 0), 0);
    }
    const nlohmann::json tray = game.State()["tray"];
    ASSERT_FALSE(tray.empty());
    const Vec2 piece(tray[0]["x"].get<float>(), tray[0]["y"].get<float>());
    const Vec2 over = piece + Vec2(-90.5f, -700.25f);  // above the board

    // Each case runs twice, the same way: the first pass warms, the second is counted.
    struct Case {
        const char* name;
        int frames;
        bool moving;
    };
    for (const Case& c : {Case{"idle", 120, false}, Case{"held still", 60, false}, Case{"moving", 60, true}}) {
        SCOPED_TRACE(c.name);
        const bool dragging = std::string(c.name) != "idle";
        uint64_t counted = 0;
        for (int pass = 0; pass < 2; ++pass) {
            if (dragging) {
                ASSERT_TRUE(game.PushPointer(InputAction::Down, piece));
                for (int i = 0; i < 30; ++i) {  // picked up and carried over the board
                    ASSERT_TRUE(game.PushPointer(InputAction::Move, piece + (over - piece) * (float(i + 1) / 30)));
                    frame();
                }
                ASSERT_TRUE(game.State()["tray"][0].value("dragged", false)) << "the piece is in the finger";
            }
            const uint64_t before = SdlHeapCounter::Allocations();
            for (int i = 0; i < c.frames; ++i) {
                if (dragging) {
                    // Back and forth along a line, a few pixels a frame, or held where it is.
                    const float t = c.moving ? float(i % 20 < 10 ? i % 10 : 10 - i % 10) * 7.3f : 0;
                    ASSERT_TRUE(game.PushPointer(InputAction::Move, over + Vec2(t, t * 0.37f)));
                }
                frame();
            }
            if (pass == 1) counted = SdlHeapCounter::Allocations() - before;
            if (dragging) {
                // Back to the tray: the piece is not dropped on the board.
                ASSERT_TRUE(game.PushPointer(InputAction::Move, piece));
                frame();
                ASSERT_TRUE(game.PushPointer(InputAction::Up, piece));
                for (int i = 0; i < 60; ++i) frame();
            }
        }
        EXPECT_EQ(counted, 0u) << "SDL allocations in " << c.frames << " warm drawn frames";
    }
}

}  // namespace
}  // namespace tess::test
