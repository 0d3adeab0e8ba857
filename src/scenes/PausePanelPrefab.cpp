#include "scenes/PausePanelPrefab.h"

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
constexpr Vec2 CardSize{780, 860};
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

    Button* resume = widgets::PillButton(card, "pause_continue", {0.5f, 0}, {560, 150}, {0, 300}, "Continue",
                                         style::Play, 60);
    Button* end =
        widgets::PillButton(card, "pause_end", {0.5f, 0}, {560, 130}, {0, 130}, "End game", style::Warm, 52);
    Button* close =
        widgets::IconButton(card, "pause_close", {1, 1}, 110, {-70, -70}, ArtId::IconClose, style::Slate);

    // The card rises into place as the panel fades in, and sinks back when it closes.
    auto* tween = root->AddComponent<TweenAnimation>();
    tween->AddMove({0, -CardDrop, 0}, {0, 0, 0}, 0.35, TweenAnimation::Ease::OutBack).target = card;
    tween->AddScale({0.92f, 0.92f, 1}, {1, 1, 1}, 0.35, TweenAnimation::Ease::OutCubic).target = card;
    card->transform.localPosition = {0, -CardDrop, 0};

    auto* panel = root->AddComponent<PausePanel>();
    panel->canvasGroup = group;
    panel->tweenAnimation = tween;

    pause->onClick.Subscribe(panel, &PausePanel::Show);
    resume->onClick.Subscribe(panel, &PausePanel::OnContinueClick);
    close->onClick.Subscribe(panel, &PausePanel::OnCloseClick);
    end->onClick.Subscribe(panel, &PausePanel::OnEndGameClick);
    return root;
}

}  // namespace tess
