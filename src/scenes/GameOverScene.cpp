#include "scenes/GameOverScene.h"

#include "match/Data.h"
#include "match/GameOverManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"

namespace tess {

void GameOverScene::Build(Engine& engine) {
    GameObject* root = widgets::Screen(engine, "GameOverCanvas");
    auto* manager = root->AddComponent<GameOverManager>();

    GameObject* card = ui::Rect(root, "Card", {0.5f, 0.5f}, {860, 900}, {0, 180});
    widgets::Panel(card);
    widgets::Label(card, "Heading", {0.5f, 1}, {800, 120}, {0, -110}, "Score", 80, style::Muted);
    Text* score = widgets::Label(card, "FinalScore", {0.5f, 1}, {800, 220}, {0, -290},
                                 NumberFormat::N0(Data::Score()), 170, style::Accent);
    score->fontStyle = FontStyle::Bold;
    widgets::Label(card, "HighScoreHeading", {0.5f, 0}, {800, 80}, {0, 300}, "High score", 56, style::Muted);
    widgets::Label(card, "HighScore", {0.5f, 0}, {800, 120}, {0, 200}, NumberFormat::N0(Data::HighScore()), 88,
                   style::Ink);

    // The submit button: its bright fill drains while the automatic submission counts down.
    GameObject* submit = ui::Rect(root, "submit", {0.5f, 0.5f}, {640, 180}, {0, -520}, {0.5f, 0.5f});
    Image* back = ui::AddImage(submit, Sprites::Get(ArtId::RoundedRect), style::Slate);
    back->type = Image::Type::Sliced;
    Button* button = ui::AddButton(submit, back);
    GameObject* fillObject = ui::Fill(submit, "Fill");
    Image* fill = ui::AddImage(fillObject, Sprites::Get(ArtId::RoundedRect), style::Play);
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Horizontal;
    fill->fillAmount = 1.0f;
    fill->raycastTarget = false;
    fillObject->GetComponent<RectTransform>()->FillParent(18);
    ui::AddText(ui::Fill(submit, "Label"), "SUBMIT", 80, style::Ink)->fontStyle = FontStyle::Bold;
    button->onClick.Subscribe(manager, &GameOverManager::OnSubmitScoreClick);
    manager->submitButtonView = fill;
}

}  // namespace tess
