#include "scenes/HomeScene.h"

#include "analytics/AnalyticsManager.h"
#include "score/TitleView.h"
#include "scenes/TutorialPrefab.h"
#include "screen/TutorialPanel.h"
#include "streaming/StreamingImages.h"
#include "visual/AndroidBackButton.h"
#include "visual/RateUsButton.h"
#include "audio/SoundToggleView.h"
#include "match/HomeManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"

namespace tess {

namespace {
GameObject* Promo(GameObject* parent, const char* name, float x, ArtId art, const char* title, const char* files) {
    GameObject* go = ui::Rect(parent, name, {0.5f, 0}, {400, 470}, {x, 130}, {0.5f, 0});
    widgets::Panel(go, style::PanelColor);
    auto* button = go->AddComponent<Button>();
    button->targetGraphic = Handle<Graphic>(go->GetComponent<Graphic>());
    Image* image = ui::AddImage(ui::Rect(go, "Art", {0.5f, 1}, {330, 330}, {0, -36}, {0.5f, 1}), Sprites::Get(art));
    image->raycastTarget = false;
    // The artwork cycles through the pictures shipped in the streamed-assets folder; the built-in art
    // shows until they load, and stays if they are missing.
    auto* cycle = image->gameObject().AddComponent<StreamingImages>();
    for (int i = 1; i <= 3; ++i) cycle->paths.push_back(std::string(files) + "_" + std::to_string(i) + ".png");
    cycle->delay = 0.6f;
    // Room on both sides of the longest name ("Try Quorvel").
    widgets::Label(go, "Name", {0.5f, 0}, {340, 70}, {0, 62}, title, 42, style::Ink)->raycastTarget = false;
    return go;
}
}  // namespace

void HomeScene::Build(Engine& engine) {
    GameObject* root = widgets::Screen(engine, "HomeCanvas");
    auto* home = root->AddComponent<HomeManager>();
    // Back closes the tutorial when it is up, and otherwise leaves the game.
    auto* back = root->AddComponent<AndroidBackButton>();

    ui::AddImage(ui::Rect(root, "Logo", {0.5f, 1}, {300, 300}, {0, -170}, {0.5f, 1}), Sprites::Get(ArtId::LogoTessaroo));
    // The title, one object per letter, so the letters can rise in a wave.
    GameObject* title = ui::Rect(root, "Title", {0.5f, 1}, {1000, 180}, {0, -470}, {0.5f, 1});
    auto* wave = title->AddComponent<TitleView>();
    const std::string word = "Tessaroo";
    std::vector<float> widths;
    float total = 0;
    auto font = Font::Get("", 150);
    for (size_t i = 0; i < word.size(); ++i) {
        float w = font ? float(font->Metrics(char32_t(word[i])).advance) : 80.0f;
        if (font && i + 1 < word.size()) w += float(font->Kerning(char32_t(word[i]), char32_t(word[i + 1])));
        widths.push_back(w);
        total += w;
    }
    float x = -total / 2;
    for (size_t i = 0; i < word.size(); ++i) {
        GameObject* letter = ui::Rect(title, std::string("Letter") + word[i], {0.5f, 0.5f}, {widths[i] + 8, 180},
                                      {x + widths[i] / 2, 0}, {0.5f, 0.5f});
        ui::AddText(letter, std::string(1, word[i]), 150, style::Accent)->horizontalOverflow =
            HorizontalWrapMode::Overflow;
        wave->letters.push_back(letter->GetComponent<RectTransform>());
        x += widths[i];
    }
    widgets::Label(root, "Tagline", {0.5f, 1}, {1000, 80}, {0, -690}, "Fill the lines. Beat the clock.", 48,
                   style::Muted);

    Button* play = widgets::PillButton(root, "play", {0.5f, 0.5f}, {620, 190}, {0, 20}, "PLAY", style::Play, 92);
    play->onClick.Subscribe(home, &HomeManager::OnPlayClick);

    // Tutorial, sound and rate in a row, each named under it; the tutorial is a question mark, which
    // reads as "how to play" where a chevron read as "next".
    Button* tutorial = widgets::IconButton(root, "tutorial", {0.5f, 0.5f}, 150, {-220, -200}, ArtId::IconNext,
                                           style::Action);
    if (GameObject* chevron = tutorial->gameObject().FindChild("Icon")) chevron->SetActive(false);
    Text* mark = ui::AddText(ui::Fill(&tutorial->gameObject(), "Mark"), "?", 96, style::Ink);
    mark->fontStyle = FontStyle::Bold;
    mark->raycastTarget = false;
    Button* sound = widgets::IconButton(root, "sound", {0.5f, 0.5f}, 150, {0, -200}, ArtId::IconSoundOn, style::Action);
    auto* toggle = sound->gameObject().AddComponent<SoundToggleView>();
    toggle->content = Handle<Image>(sound->gameObject().FindChild("Icon")->GetComponent<Image>());
    toggle->enabledState = Sprites::Get(ArtId::IconSoundOn);
    toggle->disabledState = Sprites::Get(ArtId::IconSoundOff);
    sound->onClick.Subscribe(toggle, &SoundToggleView::OnSoundClick);
    Button* rate = widgets::IconButton(root, "rate", {0.5f, 0.5f}, 150, {220, -200}, ArtId::IconStar, style::Warm);
    auto* rateUs = rate->gameObject().AddComponent<RateUsButton>();
    // The captions hang from their buttons, so they come and go with them.
    const std::pair<Button*, const char*> captions[] = {{tutorial, "How to play"}, {sound, "Sound"}, {rate, "Rate"}};
    for (const auto& [button, caption] : captions) {
        Text* label = widgets::Label(&button->gameObject(), "Caption", {0.5f, 0}, {240, 50}, {0, -40}, caption, 34,
                                     style::Muted);
        label->raycastTarget = false;
    }
    GameObject* pimlo = Promo(root, "promo1", -230, ArtId::PromoPimlo1, "Try Pimlo", "pimlo");
    pimlo->GetComponent<Button>()->onClick.Subscribe(home, &HomeManager::OnTryPimloClick);
    GameObject* quorvel = Promo(root, "promo2", 230, ArtId::PromoQuorvel1, "Try Quorvel", "quorvel");
    quorvel->GetComponent<Button>()->onClick.Subscribe(home, &HomeManager::OnTryQuorvelClick);

    // What a tap on Rate says, for a moment, between the tagline and Play.
    GameObject* rateNote = ui::Rect(root, "RateNote", {0.5f, 0.5f}, {820, 96}, {0, 185}, {0.5f, 0.5f});
    widgets::Panel(rateNote, style::Slate)->raycastTarget = false;
    widgets::Label(rateNote, "Text", {0.5f, 0.5f}, {780, 80}, {0, 0}, RateUsButton::NoteText, 40, style::Ink)
        ->raycastTarget = false;
    rateNote->SetActive(false);
    rateUs->note = Handle<GameObject>(rateNote);

    // The tutorial, on top of Home; the tutorial button opens it.
    GameObject* tutorialPanel = TutorialPrefab::Build(root);
    if (auto* panel = tutorialPanel->GetComponentInChildren<TutorialPanel>(true)) {
        tutorial->onClick.Subscribe(panel, &TutorialPanel::Show);
        back->layers.push_back([h = Handle<TutorialPanel>(panel)] { return h && h->OnBackKey(); });
    }

    // A promotion asks before its page opens in the browser, over everything else on Home.
    GameObject* confirm = ui::Fill(root, "PromoConfirm");
    ui::AddImage(confirm, nullptr, style::Navy.WithAlpha(0.75f));  // takes every tap off Home meanwhile
    GameObject* card = ui::Rect(confirm, "Card", {0.5f, 0.5f}, {820, 660}, {0, 0}, {0.5f, 0.5f});
    widgets::Panel(card, style::PanelColor);
    Text* question =
        widgets::Label(card, "Question", {0.5f, 1}, {760, 100}, {0, -90}, "Open the page?", 60, style::Ink);
    question->fontStyle = FontStyle::Bold;
    question->raycastTarget = false;
    widgets::Label(card, "Hint", {0.5f, 1}, {760, 70}, {0, -180}, "It opens in your browser", 40,
                   style::Muted)
        ->raycastTarget = false;
    Button* open =
        widgets::PillButton(card, "promo_open", {0.5f, 0}, {560, 150}, {0, 280}, "Open", style::Play, 60);
    Button* stay =
        widgets::PillButton(card, "promo_stay", {0.5f, 0}, {560, 130}, {0, 115}, "Stay", style::Slate, 52);
    open->onClick.Subscribe(home, &HomeManager::OnPromoOpenClick);
    stay->onClick.Subscribe(home, &HomeManager::OnPromoStayClick);
    confirm->SetActive(false);
    back->layers.push_back([h = Handle<HomeManager>(home)] { return h && h->OnBackKey(); });
    home->promoConfirmView = confirm;
    home->promoQuestion = question;

    home->pimloView = pimlo;
    home->quorvelView = quorvel;
    home->tutorialButtonView = &tutorial->gameObject();
    home->rateUsButtonView = &rate->gameObject();
}

}  // namespace tess
