#include "scenes/GamePlayScene.h"

#include "match/Data.h"
#include "match/Scenes.h"
#include "match/PersistentManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"

namespace tess {

namespace {
// Stands in for the board until it exists: scores on a press and ends the match on another.
class PracticeMatch : public Behaviour {
public:
    Text* scoreText = nullptr;
    void Awake() override {
        Data::Init();
        PersistentManager::StopLoading(true);
    }
    void Update() override { scoreText->text = NumberFormat::N0(Data::Score()); }
    void Score() {
        Data::SetGameStarted(true);
        Data::AddScore(100);
    }
    void End() { engine().LoadScene(static_cast<int>(Scenes::GameOver)); }
};
}  // namespace

void GamePlayScene::Build(Engine& engine) {
    GameObject* root = widgets::Screen(engine, "GamePlayCanvas");
    auto* match = root->AddComponent<PracticeMatch>();
    match->scoreText = widgets::Label(root, "Score", {0.5f, 1}, {1000, 200}, {0, -160}, "0", 120, style::Accent);
    Button* add = widgets::PillButton(root, "score", {0.5f, 0.5f}, {560, 170}, {0, 100}, "+100", style::Play);
    add->onClick.Subscribe(match, &PracticeMatch::Score);
    Button* end = widgets::PillButton(root, "end", {0.5f, 0.5f}, {560, 170}, {0, -140}, "End match", style::Warm);
    end->onClick.Subscribe(match, &PracticeMatch::End);
}

}  // namespace tess
