#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BoardKit.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "match/OverlayPanelView.h"
#include "platform/core/Log.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Trace.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/ScriptedTournamentPlatform.h"
#include "platform/ui/Camera.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"
#include "support/EngineFixture.h"

namespace tess::test {

// A headless match scene for the board: camera, event system (screen pixels are reference pixels), fresh
// preferences, a scripted platform (no match in progress unless a test starts one), a captured trace and
// an empty GameOver scene to land in.
class BoardFixture : public EngineFixture {
protected:
    static constexpr int GamePlay = 2;
    static constexpr int GameOver = 3;

    EventSystem events{engine};
    Input& input = events.input();
    ScriptedTournamentPlatform* platform = nullptr;
    bool gameOverLoaded = false;
    // The game time of one frame in the gestures below: a test may play at another frame rate.
    double frameTime = Dt;

    void SetUp() override {
        PreferencesStore::Install(nullptr);
        auto scripted = std::make_unique<ScriptedTournamentPlatform>();
        platform = scripted.get();
        TournamentPlatform::Install(std::move(scripted));
        ServiceContext::ResetStatics();
        Trace::Capture(true);
        engine.Scenes().Register(GamePlay, "GamePlay", [](Engine& e) { Camera::Create(e); });
        engine.Scenes().Register(GameOver, "GameOver", [this](Engine&) { gameOverLoaded = true; });
        engine.LoadSceneNow(GamePlay);
    }
    void TearDown() override {
        ServiceContext::ResetStatics();
        TournamentPlatform::Install(nullptr);
        PreferencesStore::Install(nullptr);
    }

    // The allowances the board copies into Data when it is created.
    static void Allowances(int trashes, int shuffles) {
        GameParam::InitWith({{"trashes", std::to_string(trashes)}, {"shuffles", std::to_string(shuffles)}});
    }

    // Makes the platform hand out these numbers (shape draw, colour draw, ...) in order.
    void Script(std::initializer_list<int> numbers) {
        platform->inProgress = true;
        platform->numbers.insert(platform->numbers.end(), numbers);
    }

    static Vec2 Screen(Vec3 world) { return Canvas::WorldToReference(world.XY()); }

    // Picks the piece up on its first tile and drags it 20 pixels up, past the drag threshold.
    void BeginDrag(ItemGroupView* piece) {
        pointer_ = Screen(piece->items.front()->transform().Position());
        input.PushPointer(InputAction::Down, pointer_);
        Step(1, frameTime);
        pointer_ = pointer_ + Vec2(0, 20);
        input.PushPointer(InputAction::Move, pointer_);
        Step(1, frameTime);
    }

    // Moves the pointer so that the lifted piece's origin lands on `target` (after the lift is complete).
    void DragOriginTo(ItemGroupView* piece, Vec3 target) {
        Step(6, frameTime);  // full lift
        const Vec3 pointerWorld = target - piece->DragOffset() - Vec3(0, ItemGroupView::MaxLift, 0);
        pointer_ = Screen(pointerWorld);
        input.PushPointer(InputAction::Move, pointer_);
        Step(1, frameTime);
    }

    void Release() {
        input.PushPointer(InputAction::Up, pointer_);
        Step(1, frameTime);
    }

    // The whole gesture: pick up, carry, release with the origin on the target.
    void DropAt(ItemGroupView* piece, Vec3 target) {
        BeginDrag(piece);
        DragOriginTo(piece, target);
        Release();
    }

    // The parsed trace lines of one type.
    static std::vector<nlohmann::json> TraceOf(const std::string& type) {
        std::vector<nlohmann::json> out;
        for (const std::string& line : Trace::Captured()) {
            auto json = nlohmann::json::parse(line);
            if (json["type"] == type) out.push_back(json);
        }
        return out;
    }

    Vec2 pointer_;
};

}  // namespace tess::test
