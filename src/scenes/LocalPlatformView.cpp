/*
 * Builds the lobby and the results screen under one root that outlives scene loads, and swaps the
 * content beneath it. Each Show call goes through Clear, which drops the previous content and
 * starts afresh. The Update calls change only the texts and history rows of the screen already up,
 * through handles saved while it was built. The buttons and the back press call the platform. Hide
 * removes the content but keeps the root for the next Show.
 */
#include "scenes/LocalPlatformView.h"

#include <string>

#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "scenes/MatchHistoryList.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"
#include "visual/AndroidBackButton.h"

namespace tess {

namespace {
constexpr Color TournamentTint = Color::Hex(0xe6ecff);  // the game's gradient, a shade cooler

// The values the match will play with, not the raw rules: a bad entry plays with its default.
std::string RulesText(const TournamentPlatform::Rules& rules) {
    // The clock rule is in seconds and is split for display: 150 becomes 2 minutes and 30 seconds.
    const int seconds = GameParam::ValueFor(rules, GameParam::DurationKey);
    return NumberFormat::Time(seconds / 60, seconds % 60) + " on the clock   " +
           std::to_string(GameParam::ValueFor(rules, GameParam::TrashesKey)) + " trashes   " +
           std::to_string(GameParam::ValueFor(rules, GameParam::ShufflesKey)) + " shuffles";
}

// A flagged match shows its reason in place of a rank; otherwise rank 3 among 12 ranked matches
// reads "Rank 3 of 12".
std::string RankText(const ResultsModel& model) {
    return model.flagged ? "Not ranked: " + model.flagReason
                         : "Rank " + std::to_string(model.rank) + " of " + std::to_string(model.rankedMatches);
}

// The dash means there is no best yet; a best of 0 is still a value and is printed as a number.
std::string BestText(const std::optional<int>& best) {
    return best ? "Best  " + NumberFormat::N0(*best) : "Best  -";
}

}  // namespace

LocalPlatformView::LocalPlatformView(Engine& engine, LocalTournamentPlatform& platform)
    : engine_(engine), platform_(platform) {
    // The lobby and the results lie over every scene: back leaves them for Home before a scene sees it.
    AndroidBackButton::aboveScenes = [this] {
        // False lets the press go on to the scene; true means it was used up here.
        if (platform_.CurrentScreen() == LocalTournamentPlatform::ScreenState::None) return false;
        platform_.Leave();
        return true;
    };
}

// The hook captures this view and must not outlive it. It is one static slot, so the code expects
// a single view at a time.
LocalPlatformView::~LocalPlatformView() { AndroidBackButton::aboveScenes = nullptr; }

// Made on first use and reused afterwards; if the handle yields nothing, a new root is built.
GameObject* LocalPlatformView::Root() {
    if (GameObject* root = root_.Get()) return root;
    GameObject* root = widgets::Screen(engine_, "Tournament", 200, false);
    engine_.DontDestroyOnLoad(root);
    root_ = Handle<GameObject>(root);
    return root;
}

// Returns a fresh content object. Everything a screen builds must go under it, since it is what
// Clear and Hide remove.
GameObject* LocalPlatformView::Clear() {
    GameObject* root = Root();
    root->SetActive(true);
    if (GameObject* old = content_.Get()) {
        // Hidden first, so the old screen does not linger beside the new one, whenever the removal
        // itself happens.
        old->SetActive(false);
        engine_.Destroy(old);
    }
    Engine::BuildScope scope(engine_);
    GameObject* content = ui::Fill(root, "Content");
    ui::AddImage(content, Sprites::Get(ArtId::BackgroundGradient), TournamentTint);  // swallows the pointer
    content_ = Handle<GameObject>(content);
    return content;
}

void LocalPlatformView::ShowLobby(const LobbyModel& model) {
    Engine::BuildScope scope(engine_);
    GameObject* c = Clear();
    ui::AddImage(ui::Rect(c, "Trophy", {0.5f, 1}, {200, 200}, {0, -150}, {0.5f, 1}),
                 Sprites::Get(ArtId::IconTrophy), style::Accent);
    widgets::Label(c, "Heading", {0.5f, 1}, {1000, 140}, {0, -430}, "Local Tournament", 90, style::Ink)
        ->fontStyle = FontStyle::Bold;
    widgets::Label(c, "Rules", {0.5f, 1}, {1000, 80}, {0, -550}, RulesText(model.rules), 42, style::Muted);

    GameObject* card = ui::Rect(c, "Results", {0.5f, 0.5f}, {860, 620}, {0, 60});
    widgets::Panel(card);
    // Clear of the card's rounded top.
    best_ = widgets::Label(card, "Best", {0.5f, 1}, {760, 90}, {0, -100}, BestText(model.bestScore), 60,
                           style::Accent);
    widgets::Label(card, "RecentHeading", {0.5f, 1}, {760, 60}, {0, -190}, "Recent matches", 42,
                   style::Muted);
    // Five rows, 66 apart, sit at -270 down to -534, within the 620-high card. A sixth at -600
    // would run over its lower edge, so MaxRows and the card's height belong together.
    ShowHistory(card, model.recentResults, -270, false);

    // Why the last press of the play button started nothing (the records could not be written).
    if (!model.notice.empty())
        widgets::Label(c, "Notice", {0.5f, 0}, {960, 130}, {0, 650}, model.notice, 36, style::Warm);

    Button* play =
        widgets::PillButton(c, "lobby_play", {0.5f, 0}, {620, 180}, {0, 430}, "ENTER MATCH", style::Play, 72);
    play->onClick.Subscribe(play, [this] { platform_.EnterMatch(); });
    Button* leave =
        widgets::PillButton(c, "lobby_leave", {0.5f, 0}, {420, 130}, {0, 230}, "Leave", style::Slate, 56);
    leave->onClick.Subscribe(leave, [this] { platform_.Leave(); });
}

void LocalPlatformView::ShowResults(const ResultsModel& model) {
    Engine::BuildScope scope(engine_);
    GameObject* c = Clear();
    widgets::Label(c, "Heading", {0.5f, 1}, {1000, 120}, {0, -200}, model.matchName, 64, style::Muted);
    widgets::Label(c, "FinalScore", {0.5f, 1}, {1000, 220}, {0, -330}, NumberFormat::N0(model.finalScore),
                   180, style::Accent)
        ->fontStyle = FontStyle::Bold;
    rank_ = widgets::Label(c, "Rank", {0.5f, 1}, {1000, 90}, {0, -580}, RankText(model), 56, style::Ink);

    GameObject* card = ui::Rect(c, "Results", {0.5f, 0.5f}, {860, 520}, {0, 0});
    widgets::Panel(card);
    best_ = widgets::Label(card, "Best", {0.5f, 1}, {760, 90}, {0, -95}, BestText(model.bestScore), 60,
                           style::Accent);
    // True marks the first row as the match just played, so the results must come newest first.
    ShowHistory(card, model.recentResults, -190, true);

    Button* again = widgets::PillButton(c, "results_again", {0.5f, 0}, {620, 180}, {0, 430}, "PLAY AGAIN",
                                        style::Play, 72);
    again->onClick.Subscribe(again, [this] { platform_.PlayAgain(); });
    Button* leave =
        widgets::PillButton(c, "results_leave", {0.5f, 0}, {420, 130}, {0, 230}, "Leave", style::Slate, 56);
    leave->onClick.Subscribe(leave, [this] { platform_.Leave(); });
}

// Writes into the existing labels; a handle that yields nothing is skipped.
void LocalPlatformView::UpdateResults(const ResultsModel& model) {
    if (Text* rank = rank_.Get()) rank->text = RankText(model);
    if (Text* best = best_.Get()) best->text = BestText(model.bestScore);
    ReplaceHistory(model.recentResults);
}

void LocalPlatformView::UpdateLobby(const LobbyModel& model) {
    if (Text* best = best_.Get()) best->text = BestText(model.bestScore);
    ReplaceHistory(model.recentResults);
}

// Remembers where and how the rows were laid out, so ReplaceHistory can rebuild them in place from
// new results alone.
void LocalPlatformView::ShowHistory(GameObject* card, const std::vector<MatchResult>& results, float top,
                                    bool markNewest) {
    history_ = Handle<GameObject>(MatchHistoryList::Build(card, results, top, markNewest));
    historyTop_ = top;
    historyMarksNewest_ = markNewest;
}

void LocalPlatformView::ReplaceHistory(const std::vector<MatchResult>& results) {
    // Rows only: no button of the screen is rebuilt, so a press under way still lands.
    GameObject* old = history_.Get();
    // With no list up there is nothing to replace. The parent is needed too: it is the card the
    // new list goes under.
    if (!old || !old->Parent()) return;
    GameObject* card = old->Parent();
    old->SetActive(false);
    engine_.Destroy(old);
    Engine::BuildScope scope(engine_);
    ShowHistory(card, results, historyTop_, historyMarksNewest_);
}

void LocalPlatformView::Hide() {
    if (GameObject* old = content_.Get()) {
        old->SetActive(false);
        engine_.Destroy(old);
    }
    // The root stays for the next Show. Resetting the handle keeps Clear from finding the old
    // content and destroying it again.
    content_.Reset();
}

}  // namespace tess
