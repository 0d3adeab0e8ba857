#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/Board.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/TournamentPlatform.h"
#include "scenes/GamePlayScene.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

// Drawing order is hierarchy order: what the match screen puts above what.
class GamePlayLayersTest : public EngineFixture {
protected:
    void SetUp() override {
        PreferencesStore::Install(nullptr);
        TournamentPlatform::Install(nullptr);
        ServiceContext::ResetStatics();
        engine.Scenes().Register(2, "GamePlay", &GamePlayScene::Build);
        engine.LoadSceneNow(2);
    }
    void TearDown() override {
        Data::ResetProcessState();
        PreferencesStore::Install(nullptr);
    }
    // The position among its siblings of the top-level object of the screen that holds `go`.
    static int Layer(const GameObject* go) {
        while (go->Parent() && go->Parent()->Parent()) go = go->Parent();
        const auto& siblings = go->Parent()->Children();
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == go) return static_cast<int>(i);
        return -1;
    }
};

// A floating label is never half hidden by a piece on its way to the board, nor by the controls, and the
// panels still cover it.
TEST_F(GamePlayLayersTest, FloatingLabelsAreDrawnOverThePiecesAndUnderThePanels) {
    Board* board = engine.FindObjectOfType<Board>();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->labelLayer, nullptr);
    const int labels = Layer(&board->labelLayer->gameObject());
    for (const char* below : {"Tray", "trash", "shuffle", "BoardBackdrop"}) {
        GameObject* go = engine.Find(below);
        ASSERT_NE(go, nullptr) << below;
        EXPECT_LT(Layer(go), labels) << below;
    }
    for (const char* above : {"Overlay"}) {
        GameObject* go = engine.Find(above);
        ASSERT_NE(go, nullptr) << above;
        EXPECT_GT(Layer(go), labels) << above;
    }
}

}  // namespace
}  // namespace tess::test
