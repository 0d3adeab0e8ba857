#include "scenes/HomeScene.h"

#include "analytics/AnalyticsManager.h"
#include "audio/SoundToggleView.h"
#include "match/HomeManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"

namespace tess {

namespace {
GameObject* Promo(GameObject* parent, const char* name, float x, ArtId art, const char* title) {
    GameObject* go = ui::Rect(parent, name, {0.5f, 0}, {400, 470}, {x, 130}, {0.5f, 0});
    widgets::Panel(go, style::PanelColor);
    auto* button = go->AddComponent<Button>();
    button->targetGraphic = Handle<Graphic>(go->GetComponent<Graphic>());
    ui::AddImage(ui::Rect(go, "Art", {0.5f, 1}, {330, 330}, {0, -36}, {0.5f, 1}), Sprites::Get(art))->raycastTarget =
        false;
    widgets::Label(go, "Name", {0.5f, 0}, {380, 70}, {0, 62}, title, 48, style::Ink)->raycastTarget = false;
    return go;
}
}  // namespace

void HomeScene::Build(Engine& engine) {
    GameObject* root = widgets::Screen(engine, "HomeCanvas");
    auto* home = root->AddComponent<HomeManager>();

    ui::AddImage(ui::Rect(root, "Logo", {0.5f, 1}, {300, 300}, {0, -170}, {0.5f, 1}), Sprites::Get(ArtId::LogoTessaroo));
    Text* title = widgets::Label(root, "Title", {0.5f, 1}, {1000, 180}, {0, -560}, "Tessaroo", 150, style::Accent);
    title->fontStyle = FontStyle::Bold;
    widgets::Label(root, "Tagline", {0.5f, 1}, {1000, 80}, {0, -690}, "Fill the lines. Beat the clock.", 48,
                   style::Muted);

    Button* play = widgets::PillButton(root, "play", {0.5f, 0.5f}, {620, 190}, {0, -60}, "PLAY", style::Play, 92);
    play->onClick.Subscribe(home, &HomeManager::OnPlayClick);

    // Tutorial, sound and rate in a row.
    Button* tutorial = widgets::IconButton(root, "tutorial", {0.5f, 0.5f}, 150, {-220, -300}, ArtId::IconNext,
                                           style::Action);
    Button* sound = widgets::IconButton(root, "sound", {0.5f, 0.5f}, 150, {0, -300}, ArtId::IconSoundOn, style::Action);
    auto* toggle = sound->gameObject().AddComponent<SoundToggleView>();
    toggle->content = Handle<Image>(sound->gameObject().FindChild("Icon")->GetComponent<Image>());
    toggle->enabledState = Sprites::Get(ArtId::IconSoundOn);
    toggle->disabledState = Sprites::Get(ArtId::IconSoundOff);
    sound->onClick.Subscribe(toggle, &SoundToggleView::OnSoundClick);
    Button* rate = widgets::IconButton(root, "rate", {0.5f, 0.5f}, 150, {220, -300}, ArtId::IconStar, style::Warm);
    rate->onClick.Subscribe(rate, [] { AnalyticsManager::OnRateUs(); });

    GameObject* pimlo = Promo(root, "promo1", -230, ArtId::PromoPimlo1, "Try Pimlo");
    pimlo->GetComponent<Button>()->onClick.Subscribe(home, &HomeManager::OnTryPimloClick);
    GameObject* quorvel = Promo(root, "promo2", 230, ArtId::PromoQuorvel1, "Try Quorvel");
    quorvel->GetComponent<Button>()->onClick.Subscribe(home, &HomeManager::OnTryQuorvelClick);

    home->pimloView = pimlo;
    home->quorvelView = quorvel;
    home->tutorialButtonView = &tutorial->gameObject();
    home->rateUsButtonView = &rate->gameObject();
}

}  // namespace tess
