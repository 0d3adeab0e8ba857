/*
 * Lays out the end-of-match screen in one pass: a card with the reason, the score and the high
 * score, and below it the submit button with its draining bar and countdown text. The numbers are
 * read from Data once, while building, so they must be final before this scene is built.
 * GameOverManager is created first because the Back key and the button both call its submit
 * method. It receives the bar and the countdown text at the end, once they exist.
 */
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
#include "visual/AndroidBackButton.h"

namespace tess {

void GameOverScene::Build(Engine& engine) {
    GameObject* root = widgets::Screen(engine, "GameOverCanvas");
    auto* manager = root->AddComponent<GameOverManager>();
    // Back leaves the screen the only way it can be left: by submitting.
    auto* back = root->AddComponent<AndroidBackButton>();
    // The callback keeps a handle, not the raw pointer, and tests it at each press, so a press
    // without a live manager does nothing.
    back->onBack = [h = Handle<GameOverManager>(manager)] {
        if (GameOverManager* m = h.Get()) m->OnSubmitScoreClick();
    };

    GameObject* card = ui::Rect(root, "Card", {0.5f, 0.5f}, {860, 940}, {0, 200});
    widgets::Panel(card);
    // Why the match ended, in the banner's colour, where the eye lands first.
    Text* reason = widgets::Label(card, "EndReason", {0.5f, 1}, {800, 90}, {0, -95},
                                  GameOverManager::EndReasonText(), 62, style::Banner);
    reason->fontStyle = FontStyle::Bold;
    widgets::Label(card, "Heading", {0.5f, 1}, {800, 80}, {0, -200}, "Score", 56, style::Muted);
    Text* score = widgets::Label(card, "FinalScore", {0.5f, 1}, {800, 220}, {0, -345},
                                 NumberFormat::N0(Data::Score()), 170, style::Accent);
    score->fontStyle = FontStyle::Bold;
    // The badge has its own gap between the score and the high score heading, so the card's other
    // rows stay where they are whether it is made or not.
    if (GameOverManager::IsNewBest()) {
        GameObject* badge = ui::Rect(card, "NewBest", {0.5f, 1}, {360, 86}, {0, -470});
        Image* pill = ui::AddImage(badge, Sprites::Get(ArtId::Pill), style::Accent);
        pill->type = Image::Type::Sliced;
        pill->raycastTarget = false;
        Text* label = ui::AddText(ui::Fill(badge, "Label"), "New best!", 50, style::Navy);
        label->fontStyle = FontStyle::Bold;
    }
    widgets::Label(card, "HighScoreHeading", {0.5f, 0}, {800, 70}, {0, 215}, "High score", 50, style::Muted);
    widgets::Label(card, "HighScore", {0.5f, 0}, {800, 110}, {0, 110}, NumberFormat::N0(Data::HighScore()), 84,
                   style::Ink);

    // The submit button; the bar inside it drains while the automatic submission counts down.
    GameObject* submit = ui::Rect(root, "submit", {0.5f, 0.5f}, {640, 180}, {0, -520}, {0.5f, 0.5f});
    Image* face = ui::AddImage(submit, Sprites::Get(ArtId::RoundedRect), style::Play);
    face->type = Image::Type::Sliced;
    Button* button = ui::AddButton(submit, face);
    ui::AddText(ui::Rect(submit, "Label", {0.5f, 0.5f}, {600, 110}, {0, 14}), "SUBMIT", 80, style::Ink)->fontStyle =
        FontStyle::Bold;
    GameObject* track = ui::Rect(submit, "Track", {0.5f, 0}, {520, 14}, {0, 30});
    ui::AddImage(track, nullptr, style::Navy.WithAlpha(0.35f))->raycastTarget = false;
    // The bar starts full, and the countdown text below starts at DrainSeconds, so the two agree
    // on the first frame. It must be of the Filled type for fillAmount to shorten it.
    Image* fill = ui::AddImage(ui::Fill(track, "Fill"), nullptr, style::Ink);
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Horizontal;
    fill->fillAmount = 1.0f;
    fill->raycastTarget = false;
    Text* countdown = widgets::Label(root, "SubmitCountdown", {0.5f, 0.5f}, {800, 60}, {0, -650},
                                     GameOverManager::CountdownText(GameOverManager::DrainSeconds), 40, style::Muted);
    countdown->raycastTarget = false;
    button->onClick.Subscribe(manager, &GameOverManager::OnSubmitScoreClick);
    // These two links are how the manager reaches the bar and the text; without them it would have
    // nothing to drain or count down.
    manager->submitButtonView = fill;
    manager->countdownText = countdown;
}

}  // namespace tess
