#include "scenes/PausePanelPrefab.h"

#include "audio/SoundToggleView.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TweenAnimation.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"
#include "screen/PausePanel.h"

namespace tess {

namespace {
constexpr Vec2 CardSize{780, 1040};
constexpr float CardDrop = 260;  // how far below its place the card starts
}  // namespace

GameObject* PausePanelPrefab::Build(GameObject* canvasRoot) {
    Engine& engine = canvasRoot->engine();
    Engine::BuildScope scope(engine);

    // Top bar, left: the button that opens the panel.
    Button* pause =
        widgets::IconButton(canvasRoot, "pause", {0, 1}, 130, {110, -110}, ArtId::IconPause, style::Slate);

    GameObject* root = ui::Fill(canvasRoot, "PausePanel");
    auto* group = root->AddComponent<CanvasGroup>();
    group->alpha = 0;
    group->interactable = false;
    group->blocksRaycasts = false;
    // The dim backdrop catches every tap meant for the board while the panel is up.
    ui::AddImage(root, nullptr, style::Navy.WithAlpha(0.78f));

    GameObject* card = ui::Rect(root, "Card", {0.5f, 0.5f}, CardSize, {0, 0}, {0.5f, 0.5f});
    widgets::Panel(card)->raycastTarget = true;
    ui::AddImage(ui::Rect(card, "Icon", {0.5f, 1}, {120, 120}, {0, -70}, {0.5f, 1}),
                 Sprites::Get(ArtId::IconPause), style::Accent)
        ->raycastTarget = false;
    Text* title = widgets::Label(card, "Title", {0.5f, 1}, {700, 110}, {0, -260}, "Paused", 84, style::Ink);
    title->fontStyle = FontStyle::Bold;
    title->raycastTarget = false;
    widgets::Label(card, "Hint", {0.5f, 1}, {700, 70}, {0, -350}, "The clock waits for you", 40, style::Muted)
        ->raycastTarget = false;

    // Sound on or off without leaving the match.
    Button* sound =
        widgets::IconButton(card, "pause_sound", {0.5f, 0}, 120, {-110, 500}, ArtId::IconSoundOn, style::Action);
    auto* toggle = sound->gameObject().AddComponent<SoundToggleView>();
    toggle->content = Handle<Image>(sound->gameObject().FindChild("Icon")->GetComponent<Image>());
    toggle->enabledState = Sprites::Get(ArtId::IconSoundOn);
    toggle->disabledState = Sprites::Get(ArtId::IconSoundOff);
    sound->onClick.Subscribe(toggle, &SoundToggleView::OnSoundClick);
    Text* soundLabel =
        widgets::Label(card, "SoundLabel", {0.5f, 0}, {260, 120}, {100, 500}, "Sound", 48, style::Ink);
    soundLabel->alignment = TextAnchor::MiddleLeft;
    soundLabel->raycastTarget = false;

    Button* resume = widgets::PillButton(card, "pause_continue", {0.5f, 0}, {560, 150}, {0, 300}, "Continue",
                                         style::Play, 60);
    Button* end =
        widgets::PillButton(card, "pause_end", {0.5f, 0}, {560, 130}, {0, 130}, "End game", style::Warm, 52);
    // Drawn over the card's corner, so the confirmation below would not cover it: it hides it instead.
    GameObject* closeCorner = ui::Fill(card, "CloseCorner");
    Button* close =
        widgets::IconButton(closeCorner, "pause_close", {1, 1}, 110, {-70, -70}, ArtId::IconClose, style::Slate);

    // In a tournament match ending early submits the score so far: the card asks first.
    GameObject* confirm = ui::Fill(card, "EndConfirmation");
    widgets::Panel(confirm)->raycastTarget = true;  // covers the card's own buttons
    Text* question =
        widgets::Label(confirm, "Question", {0.5f, 1}, {700, 110}, {0, -250}, "End this match?", 72, style::Ink);
    question->fontStyle = FontStyle::Bold;
    question->raycastTarget = false;
    Text* detail = widgets::Label(confirm, "Detail", {0.5f, 1}, {660, 150}, {0, -390},
                                  "Your score so far is submitted to the tournament.", 42, style::Muted);
    detail->raycastTarget = false;
    Button* keep = widgets::PillButton(confirm, "pause_end_cancel", {0.5f, 0}, {560, 150}, {0, 300}, "Keep playing",
                                       style::Play, 60);
    Button* confirmEnd = widgets::PillButton(confirm, "pause_end_confirm", {0.5f, 0}, {560, 130}, {0, 130},
                                             "End match", style::Warm, 52);
    confirm->SetActive(false);

    // The card rises into place as the panel fades in, and sinks back when it closes.
    auto* tween = root->AddComponent<TweenAnimation>();
    tween->AddMove({0, -CardDrop, 0}, {0, 0, 0}, 0.35, TweenAnimation::Ease::OutBack).target = card;
    tween->AddScale({0.92f, 0.92f, 1}, {1, 1, 1}, 0.35, TweenAnimation::Ease::OutCubic).target = card;
    card->transform.localPosition = {0, -CardDrop, 0};

    auto* panel = root->AddComponent<PausePanel>();
    panel->canvasGroup = group;
    panel->tweenAnimation = tween;
    panel->endConfirmation = confirm;
    panel->hiddenWhileConfirming = closeCorner;

    pause->onClick.Subscribe(panel, &PausePanel::Show);
    resume->onClick.Subscribe(panel, &PausePanel::OnContinueClick);
    close->onClick.Subscribe(panel, &PausePanel::OnCloseClick);
    end->onClick.Subscribe(panel, &PausePanel::OnEndGameRequest);
    keep->onClick.Subscribe(panel, &PausePanel::OnEndGameCancel);
    confirmEnd->onClick.Subscribe(panel, &PausePanel::OnEndGameClick);
    return root;
}

}  // namespace tess
