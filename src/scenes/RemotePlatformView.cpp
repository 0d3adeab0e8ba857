/*
 * Draws the sign-in, lobby, joining, results and leaderboard screens of the server tournament, one
 * at a time, under a root object that outlives scene changes. A Show method receives a model and
 * calls Begin, which hands back an empty content object when that screen has to be built and null
 * when it already stands. After building, or straight away when nothing needs building, the same
 * Show method writes the model into the widgets through handles, so calling it again refreshes the
 * screen without disturbing a press or typed text. Presses travel the other way, into the
 * RemoteTournamentPlatform, while wording such as prices, times left and outcomes comes from the
 * static text functions.
 */
#include "scenes/RemotePlatformView.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/remote/RemoteTournamentPlatform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "scenes/RetryCountdown.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"
#include "visual/AndroidBackButton.h"

namespace tess {

namespace {

constexpr Color TournamentTint = Color::Hex(0xe6ecff);  // as the local tournament's screens
// Tied to the lobby's fixed layout: rows are centred at -600, -780, -960 and -1140, and the fourth
// ends at -1220, just above the history heading at -1310. A fifth row would be centred at -1320,
// on top of that heading.
constexpr int MaxTournamentRows = 4;
// History rows are centred 64 apart from -1380, so the third sits at -1508. A larger number moves
// the list further towards the lines and the Refresh button anchored at the bottom of the screen.
constexpr int MaxHistoryRows = 3;
constexpr int NameLength = 24;      // the server's limit for a display name
constexpr int PasswordLength = 64;  // and for a password

// A name for a new guest that one tap accepts; the player may type another.
std::string GuestName() {
    // The remainder is 0 to 8999, so the number runs from 1000 to 9999 and has four digits in
    // every case. Nothing here makes it unique: two guests can be offered the same name.
    std::random_device device;
    return "Guest " + std::to_string(1000 + device() % 9000);
}

// Destroyed at the end of the frame; hidden now so that nothing of them shows or takes a press.
void ClearChildren(GameObject* parent) {
    // Works on a copy of the child list, so the loop does not depend on the parent's own list
    // staying unchanged while its children are being destroyed.
    const std::vector<GameObject*> old(parent->Children().begin(), parent->Children().end());
    for (GameObject* child : old) {
        child->SetActive(false);
        parent->engine().Destroy(child);
    }
}

// Left, Right and Bold change the label they are given and return it, so they can be nested around
// the call that makes it, as in Bold(Left(widgets::Label(...))).
Text* Left(Text* text) {
    text->alignment = TextAnchor::MiddleLeft;
    return text;
}

Text* Right(Text* text) {
    text->alignment = TextAnchor::MiddleRight;
    return text;
}

Text* Bold(Text* text) {
    text->fontStyle = FontStyle::Bold;
    return text;
}

// A one-line entry in a panel; its label is a child the field writes to.
TextField* Field(GameObject* parent, const std::string& name, float y, const std::string& placeholder,
                 size_t maxLength, bool secret) {
    // Anchored to the middle of the parent's top edge, so y is negative and counts downwards. The
    // parent has to span the screen for the -650 and -810 of the sign-in fields to mean the same
    // thing.
    GameObject* go = ui::Rect(parent, name, {0.5f, 1}, {820, 130}, {0, y}, {0.5f, 0.5f});
    Image* bg = ui::AddImage(go, Sprites::Get(ArtId::RoundedRect), style::Slate);
    bg->type = Image::Type::Sliced;
    Image* outline =
        ui::AddImage(ui::Fill(go, "Outline"), Sprites::Get(ArtId::RoundedRectOutline), style::Muted);
    outline->type = Image::Type::Sliced;
    // The outline covers the whole field, so it must not take presses itself; they are meant for
    // the background beneath it.
    outline->raycastTarget = false;
    // Made before the TextField, which needs a handle to it. It starts empty because the field
    // writes both the typed text and the placeholder, in the two colours set below.
    Text* label = Left(ui::AddText(ui::Fill(go, "Text", 36), "", 56, style::Ink));
    auto* field = go->AddComponent<TextField>();
    field->label = Handle<Text>(label);
    field->placeholder = placeholder;
    field->maxLength = maxLength;
    field->secret = secret;
    field->textColor = style::Ink;
    field->placeholderColor = style::Muted;
    return field;
}

}  // namespace

// --- Texts -------------------------------------------------------------------------------------------------

std::string RemotePlatformView::FormatName(const std::string& format) {
    if (format == "head_to_head") return "Head to head";
    if (format == "leaderboard") return "Leaderboard";
    if (format == "practice") return "Practice";
    // A format unknown to this list is shown as the server spelled it, so a new one still gets a
    // label.
    return format;
}

// Words the time left with the largest units that matter, cutting off the remainder. No value
// gives an empty string, which TournamentLine takes as a sign to leave the part out. Example: 7500
// seconds is 7500 / 3600 = 2 hours, and the remaining 300 / 60 = 5 minutes, so "2 h 5 min left".
std::string RemotePlatformView::TimeLeft(std::optional<int64_t> seconds) {
    if (!seconds) return "";
    // A deadline already passed arrives as a negative number and reads "0 s left".
    const int64_t s = std::max<int64_t>(0, *seconds);
    // Days begin at two full days, so "1 days left" cannot occur: 172799 seconds still reads "47 h
    // 59 min left", and 172800 reads "2 days left".
    if (s >= 2 * 86400) return std::to_string(s / 86400) + " days left";
    if (s >= 3600) return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min left";
    if (s >= 60) return std::to_string(s / 60) + " min left";
    return std::to_string(s) + " s left";
}

std::string RemotePlatformView::Money(int64_t amount, const std::string& currency) {
    return NumberFormat::N0(amount) + " " + currency;
}

// Builds the grey line of a lobby row, parts set apart by three spaces. The prize appears only
// above zero and the time only when the server gave one. Example: a fee of 50, no prize, one
// player and 7500 seconds left give "Entry 50 coins   1 player   2 h 5 min left" when the currency
// is "coins".
std::string RemotePlatformView::TournamentLine(const protocol::Tournament& t, const std::string& currency) {
    std::string line = t.entryFee > 0 ? "Entry " + Money(t.entryFee, currency) : "Free entry";
    if (t.prize > 0) line += "   Prize " + Money(t.prize, currency);
    line += "   " + NumberFormat::N0(t.players) + (t.players == 1 ? " player" : " players");
    const std::string left = TimeLeft(t.secondsLeft);
    if (!left.empty()) line += "   " + left;
    return line;
}

// The result says more than the state, so it wins once it is there; an empty result counts as
// none. BuildHistory compares the returned word to choose its colour, so it must stay the server's
// raw word.
std::string RemotePlatformView::HistoryState(const protocol::MatchSummary& m) {
    if (m.result && !m.result->empty()) return *m.result;
    return m.state;
}

// Chooses the smaller line under the headline. Before the Outcome phase the text depends on the
// phase alone, and the result is not looked at. In the Outcome phase the first matching case below
// wins, and an empty string means there is nothing to add.
std::string RemotePlatformView::OutcomeDetail(const RemoteResultsModel& model) {
    switch (model.phase) {
        case SubmissionPhase::Sending:
        case SubmissionPhase::WaitingToSend:
            return "Your match is kept on this device until the server has it.";
        case SubmissionPhase::Verifying:
            return "The server replays your match to check the score.";
        case SubmissionPhase::WaitingForOpponent:
            return "Your score is verified. The result comes once your opponent has played.";
        case SubmissionPhase::Outcome:
            break;
    }
    // The phase may say Outcome while the model carries no result, so this check has to come
    // before the dereference below.
    if (!model.result) return "";
    const protocol::MatchResult& r = *model.result;
    // Tested first, so a flagged match shows its reasons even if the result also carries a payout
    // or a verified score.
    if (r.status == "flagged") {
        std::string detail;
        for (const auto& flag : r.flags) {
            if (!detail.empty()) detail += "; ";
            // A flag without a message falls back to its code. With the messages "Too fast" and ""
            // and the codes "a" and "b", the line becomes "Why: Too fast; b".
            detail += flag.message.empty() ? flag.code : flag.message;
        }
        return detail.empty() ? "A person will look at this match." : "Why: " + detail;
    }
    // A payout of zero is treated like a missing one and falls through to the lines below, so "+0"
    // is not shown.
    if (r.payout && *r.payout > 0) return "+" + Money(*r.payout, "coins") + " to your wallet";
    if (r.status == "lost" && r.entryFee > 0)
        return "Your entry fee of " + Money(r.entryFee, "coins") + " is spent";
    // Reached when no money needs a mention, for instance after a lost match with free entry.
    // Practice is left out here and ends with the empty string.
    if (r.verifiedScore && r.status != "practice")
        return "Verified score " + NumberFormat::N0(*r.verifiedScore);
    return "";
}

// --- Screens
// ------------------------------------------------------------------------------------------------

RemotePlatformView::RemotePlatformView(Engine& engine, RemoteTournamentPlatform& platform)
    : engine_(engine), platform_(platform) {
    // The screens lie over every scene: back leaves them (as the platform's Back says) before a scene sees
    // it.
    AndroidBackButton::aboveScenes = [this] {
        // False lets the scene handle the back press, since none of these screens is showing. True
        // means it has been used up here, even if the platform's Back only moves to another of its
        // screens.
        if (platform_.CurrentScreen() == RemoteTournamentPlatform::Screen::None) return false;
        platform_.Back();
        return true;
    };
}

// The hook captured this, so it has to be cleared before the view is gone; a later back press
// would otherwise call into a destroyed object.
RemotePlatformView::~RemotePlatformView() {
    AndroidBackButton::aboveScenes = nullptr;
}

// Made on first use and kept across scene loads. If the object has gone, the handle gives null and
// the next call makes a new one.
GameObject* RemotePlatformView::Root() {
    if (GameObject* root = root_.Get()) return root;
    GameObject* root = widgets::Screen(engine_, "ServerTournament", 200, false);
    engine_.DontDestroyOnLoad(root);
    root_ = Handle<GameObject>(root);
    return root;
}

// Prepares the root for one kind of screen. Null means that kind already stands and the caller may
// only update it; otherwise the caller must fill the returned object with that screen's widgets at
// once, because kind_ already names it and the next call will return null.
GameObject* RemotePlatformView::Begin(Kind kind) {
    GameObject* root = Root();
    root->SetActive(true);
    // The kind alone is not enough: if the content object has been destroyed, the screen is built
    // again.
    if (kind == kind_ && content_.Get()) return nullptr;
    if (GameObject* old = content_.Get()) {
        // Hidden at once as well as destroyed, so the old screen neither shows nor takes presses
        // alongside the new one for the rest of the frame.
        old->SetActive(false);
        engine_.Destroy(old);
    }
    kind_ = kind;
    // These members are shared between screens or describe the old one's rows. A rowIds_ left over
    // from an earlier lobby could match the new model, and BuildLobbyRows would then try to update
    // rows that no longer exist instead of making them.
    fault_ = {};
    status_.Reset();
    rowIds_.clear();
    rowLines_.clear();
    GameObject* content = ui::Fill(root, "Content");
    ui::AddImage(content, Sprites::Get(ArtId::BackgroundGradient), TournamentTint);  // swallows the pointer
    content_ = Handle<GameObject>(content);
    return content;
}

// Does not decide where to go: the platform does, exactly as for the Android back button, so both
// ways of leaving a screen behave alike.
Button* RemotePlatformView::BackButton(GameObject* c) {
    Button* back =
        widgets::IconButton(c, "remote_back", {0, 1}, 120, {110, -110}, ArtId::IconPrev, style::Slate);
    back->onClick.Subscribe(back, [this] { platform_.Back(); });
    return back;
}

// Called once while a screen is being built; SetFault then works on whatever card was built last.
// The caller gives y, the card's centre below the top edge, to suit its own layout.
void RemotePlatformView::BuildFault(GameObject* c, float y) {
    // A card over the middle of the screen: what went wrong, when the platform tries again, and Retry.
    GameObject* card = ui::Rect(c, "Fault", {0.5f, 1}, {960, 390}, {0, y}, {0.5f, 0.5f});
    widgets::Panel(card, Color::Hex(0x3b2f4f));
    Text* message =
        widgets::Label(card, "FaultMessage", {0.5f, 1}, {860, 150}, {0, -115}, "", 40, style::Ink);
    Text* countdownText =
        widgets::Label(card, "FaultCountdown", {0.5f, 1}, {860, 50}, {0, -215}, "", 32, style::Muted);
    // The component writes the second label by itself, so SetFault only has to start or stop it
    // and the platform need not send a new model for each second.
    auto* countdown = card->AddComponent<RetryCountdown>();
    countdown->label = Handle<Text>(countdownText);
    Button* retry = widgets::PillButton(card, "remote_retry", {0.5f, 0}, {360, 100}, {0, 110}, "Retry",
                                        style::Action, 50);
    retry->onClick.Subscribe(retry, [this] { platform_.Retry(); });
    fault_.card = Handle<GameObject>(card);
    fault_.message = Handle<Text>(message);
    fault_.retry = Handle<GameObject>(&retry->gameObject());
    fault_.countdown = Handle<RetryCountdown>(countdown);
    // Hidden until SetFault receives a notice, since a screen may be built without any fault.
    card->SetActive(false);
}

// Shows, updates or hides the card from the model's notice. Each Show method ends with it, so a
// fault that has cleared disappears with the next model. It does nothing when no card is standing.
void RemotePlatformView::SetFault(const std::optional<FaultNotice>& fault) {
    GameObject* card = fault_.card.Get();
    if (!card) return;
    card->SetActive(fault.has_value());
    if (!fault) return;
    SetText(fault_.message, fault->message);
    // Set on each notice because the card is reused: a fault that cannot be retried may follow one
    // that can.
    if (GameObject* retry = fault_.retry.Get()) retry->SetActive(fault->canRetry);
    if (RetryCountdown* countdown = fault_.countdown.Get()) {
        // Without a planned retry the countdown has to be stopped, or the time of an earlier
        // notice would go on running under the new message.
        if (fault->retryInSeconds)
            countdown->Begin(*fault->retryInSeconds);
        else
            countdown->Stop();
    }
}

// Writes only when the text differs, so a model that repeats the same values leaves the label
// untouched. A handle whose label is gone is skipped, which lets Show methods update without
// asking what exists.
void RemotePlatformView::SetText(const Handle<Text>& label, const std::string& text) {
    if (Text* t = label.Get(); t && t->text != text) t->text = text;
}

void RemotePlatformView::SetInteractable(const Handle<Button>& button, bool on) {
    if (Button* b = button.Get()) b->interactable = on;
}

// --- Sign-in
// ---------------------------------------------------------------------------------------------------

void RemotePlatformView::BuildSignIn(GameObject* c, const SignInModel& model) {
    BackButton(c);
    ui::AddImage(ui::Rect(c, "Trophy", {0.5f, 1}, {180, 180}, {0, -150}, {0.5f, 1}),
                 Sprites::Get(ArtId::IconTrophy), style::Accent);
    Bold(widgets::Label(c, "Heading", {0.5f, 1}, {1000, 130}, {0, -410}, "Tournaments", 88, style::Ink));
    widgets::Label(c, "Prompt", {0.5f, 1}, {960, 70}, {0, -520}, "The name other players will see", 42,
                   style::Muted);
    TextField* name = Field(c, "remote_name", -650, "Your name", NameLength, false);
    // The name is filled in only while building. Later models leave the field alone, so what the
    // player has typed survives a busy state or a fault.
    name->SetText(model.suggestedName.empty() ? GuestName() : model.suggestedName);
    nameField_ = Handle<TextField>(name);

    // The password field gets a full-size box of its own, so that SetPasswordMode can show or hide
    // it as a whole while its position is still measured from the top of the screen.
    GameObject* box = ui::Fill(c, "PasswordBox");
    TextField* password = Field(box, "remote_password", -810, "Password", PasswordLength, true);
    passwordField_ = Handle<TextField>(password);
    passwordBox_ = Handle<GameObject>(box);

    status_ =
        Handle<Text>(widgets::Label(c, "Status", {0.5f, 1}, {960, 60}, {0, -920}, "", 40, style::Muted));
    BuildFault(c, -1180);

    // PLAY AS GUEST and SIGN IN occupy the same place, as do the two mode buttons further down.
    // SetPasswordMode keeps one of each pair active, so they never compete for a press.
    Button* guest = widgets::PillButton(c, "remote_guest", {0.5f, 0}, {720, 180}, {0, 430}, "PLAY AS GUEST",
                                        style::Play, 68);
    // The text is read at the moment of the press, through the handle, so the platform receives
    // the name as it stands then.
    guest->onClick.Subscribe(guest, [this] {
        if (TextField* f = nameField_.Get()) platform_.CreateGuest(f->text);
    });
    Button* signIn = widgets::PillButton(c, "remote_signin", {0.5f, 0}, {720, 180}, {0, 430}, "SIGN IN",
                                         style::Action, 68);
    signIn->onClick.Subscribe(signIn, [this] {
        TextField* n = nameField_.Get();
        TextField* p = passwordField_.Get();
        if (n && p) platform_.SignIn(n->text, p->text);
    });
    Button* toPassword = widgets::PillButton(c, "remote_password_mode", {0.5f, 0}, {560, 110}, {0, 240},
                                             "I have a password", style::Slate, 44);
    toPassword->onClick.Subscribe(toPassword, [this] { SetPasswordMode(true); });
    Button* toGuest = widgets::PillButton(c, "remote_guest_mode", {0.5f, 0}, {560, 110}, {0, 240},
                                          "Play as a new guest", style::Slate, 44);
    toGuest->onClick.Subscribe(toGuest, [this] { SetPasswordMode(false); });
    guest_ = Handle<Button>(guest);
    signIn_ = Handle<Button>(signIn);
    passwordMode_ = Handle<Button>(toPassword);
    guestMode_ = Handle<Button>(toGuest);
    // Must come last: it works through the handles stored just above, and until it runs both
    // buttons of each pair and the password box are active.
    SetPasswordMode(false);
}

// Switches between guest entry (off) and signing in with a password (on). The name field belongs
// to both modes and keeps its text.
void RemotePlatformView::SetPasswordMode(bool on) {
    passwordMode_on_ = on;
    if (GameObject* box = passwordBox_.Get()) box->SetActive(on);
    if (TextField* p = passwordField_.Get(); p && !on) p->SetText("");  // never kept longer than needed
    if (Button* b = guest_.Get()) b->gameObject().SetActive(!on);
    if (Button* b = signIn_.Get()) b->gameObject().SetActive(on);
    if (Button* b = passwordMode_.Get()) b->gameObject().SetActive(!on);
    if (Button* b = guestMode_.Get()) b->gameObject().SetActive(on);
}

void RemotePlatformView::ShowSignIn(const SignInModel& model) {
    Engine::BuildScope scope(engine_);
    if (GameObject* c = Begin(Kind::SignIn)) BuildSignIn(c, model);
    // An empty string clears the line, so "Signing in…" goes away with the first model that is no
    // longer busy.
    SetText(status_, model.busy ? "Signing in…" : "");
    // While a request runs, the entry buttons, mode buttons and both fields are locked, so it
    // cannot be sent twice or have its mode changed underneath it. The back button stays usable.
    for (const Handle<Button>* b : {&guest_, &signIn_, &passwordMode_, &guestMode_})
        SetInteractable(*b, !model.busy);
    if (TextField* f = nameField_.Get()) f->interactable = !model.busy;
    if (TextField* f = passwordField_.Get()) f->interactable = !model.busy;
    SetFault(model.fault);
}

// --- Lobby
// -------------------------------------------------------------------------------------------------------

void RemotePlatformView::ShowLobby(const RemoteLobbyModel& model) {
    Engine::BuildScope scope(engine_);
    currency_ = model.currency;
    if (GameObject* c = Begin(Kind::Lobby)) {
        BackButton(c);
        player_ = Handle<Text>(
            Bold(widgets::Label(c, "Player", {0.5f, 1}, {760, 100}, {0, -110}, "", 60, style::Ink)));
        GameObject* wallet = ui::Rect(c, "Wallet", {0.5f, 1}, {960, 210}, {0, -320}, {0.5f, 0.5f});
        widgets::Panel(wallet);
        balance_ = Handle<Text>(Bold(Left(
            widgets::Label(wallet, "Balance", {0.5f, 0.5f}, {560, 110}, {-160, 0}, "", 66, style::Accent))));
        rating_ = Handle<Text>(
            Right(widgets::Label(wallet, "Rating", {0.5f, 0.5f}, {340, 80}, {250, 0}, "", 42, style::Muted)));
        widgets::Label(c, "OpenHeading", {0.5f, 1}, {960, 60}, {0, -475}, "Open tournaments", 42,
                       style::Muted);
        // Rows and history each get a container of their own, so that either list can be cleared
        // without touching headings, buttons or the fault card.
        rows_ = Handle<GameObject>(ui::Fill(c, "Tournaments"));
        widgets::Label(c, "HistoryHeading", {0.5f, 1}, {960, 60}, {0, -1310}, "Your matches", 42,
                       style::Muted);
        history_ = Handle<GameObject>(ui::Fill(c, "History"));
        unsent_ =
            Handle<Text>(widgets::Label(c, "Unsent", {0.5f, 0}, {960, 60}, {0, 310}, "", 38, style::Warm));
        status_ =
            Handle<Text>(widgets::Label(c, "Status", {0.5f, 0}, {960, 60}, {0, 310}, "", 38, style::Muted));
        BuildFault(c, -800);
        Button* refresh = widgets::PillButton(c, "lobby_refresh", {0.5f, 0}, {420, 130}, {0, 170}, "Refresh",
                                              style::Slate, 52);
        refresh->onClick.Subscribe(refresh, [this] { platform_.Refresh(); });
        refresh_ = Handle<Button>(refresh);
    }
    // An empty player name means the account has not arrived yet. Balance and rating then stay
    // blank rather than showing a zero that looks like a real value.
    const bool known = !model.playerName.empty();
    SetText(player_, model.playerName);
    SetText(balance_, known ? Money(model.balance, model.currency) : "");
    SetText(rating_, known ? "Rating " + NumberFormat::N0(model.rating) : "");
    SetText(unsent_, model.unsent == 0   ? ""
                     : model.unsent == 1 ? "1 match waits to be sent"
                                         : std::to_string(model.unsent) + " matches wait to be sent");
    // Shares its place with the unsent line, 310 above the bottom edge, so it gives way whenever
    // matches wait to be sent.
    SetText(status_, model.loading && model.unsent == 0 ? "Loading…" : "");
    BuildLobbyRows(model);
    BuildHistory(model);
    SetFault(model.fault);
}

// Shows at most MaxTournamentRows tournaments in the model's order. It compares their ids with
// those of the rows already standing and either rewrites the texts or builds the rows anew.
void RemotePlatformView::BuildLobbyRows(const RemoteLobbyModel& model) {
    GameObject* list = rows_.Get();
    if (!list) return;
    std::vector<int64_t> ids;
    for (const auto& t : model.tournaments) {
        if (ids.size() == MaxTournamentRows) break;
        ids.push_back(t.id);
    }
    // Order counts: the same ids in another order lead to a rebuild. rowLines_ holds two labels
    // per row, the name at 2 * i and the detail line at 2 * i + 1, so three rows need six entries.
    if (ids == rowIds_ && rowLines_.size() == ids.size() * 2) {
        // The same tournaments: only their numbers change, and a press on a row still lands.
        for (size_t i = 0; i < ids.size(); ++i) {
            SetText(rowLines_[2 * i], model.tournaments[i].name);
            SetText(rowLines_[2 * i + 1], TournamentLine(model.tournaments[i], model.currency));
        }
        return;
    }
    ClearChildren(list);
    rowIds_ = ids;
    rowLines_.clear();
    if (ids.empty() && !model.loading) {
        widgets::Label(list, "NoTournaments", {0.5f, 1}, {960, 70}, {0, -600}, "No tournament is open now",
                       44, style::Muted);
        return;
    }
    constexpr float Top = -600, Step = 180;
    for (size_t i = 0; i < ids.size(); ++i) {
        const protocol::Tournament& t = model.tournaments[i];
        // Copied, because the press handlers below run long after the model that t refers to may
        // be gone.
        const int64_t id = t.id;
        GameObject* row = ui::Rect(list, "lobby_tournament_" + std::to_string(id), {0.5f, 1}, {960, 160},
                                   {0, Top - Step * static_cast<float>(i)}, {0.5f, 0.5f});
        Image* bg = ui::AddImage(row, Sprites::Get(ArtId::RoundedRect), style::PanelColor);
        bg->type = Image::Type::Sliced;
        Button* select = ui::AddButton(row, bg);
        select->pressedScale = 0.98f;
        select->onClick.Subscribe(select, [this, id] { platform_.SelectTournament(id); });
        Text* name =
            Bold(Left(widgets::Label(row, "Name", {0.5f, 0.5f}, {560, 70}, {-160, 30}, "", 46, style::Ink)));
        Text* format =
            Right(widgets::Label(row, "Format", {0.5f, 0.5f}, {300, 70}, {290, 30}, FormatName(t.format), 36,
                                 t.format == "practice" ? style::Muted : style::Accent));
        // The format may be a word straight from the server and longer than the label, so it runs
        // on in one line instead of wrapping inside the row.
        format->horizontalOverflow = HorizontalWrapMode::Overflow;
        Text* line =
            Left(widgets::Label(row, "Line", {0.5f, 0.5f}, {880, 60}, {0, -36}, "", 32, style::Muted));
        // The name goes in before the line; the in-place update above relies on that order, and so
        // do the two SetText calls that follow.
        rowLines_.push_back(Handle<Text>(name));
        rowLines_.push_back(Handle<Text>(line));
        SetText(rowLines_.back(), TournamentLine(t, model.currency));
        SetText(rowLines_[rowLines_.size() - 2], t.name);
        if (t.format == "leaderboard") {
            // The board of a leaderboard tournament, a press away.
            Button* board = widgets::IconButton(row, "lobby_board_" + std::to_string(id), {1, 0.5f}, 96,
                                                {-70, 0}, ArtId::IconStar, style::Action);
            board->onClick.Subscribe(board, [this, id] { platform_.OpenLeaderboard(id); });
            // The star is anchored 70 in from the row's right edge, which is 410 from the centre
            // of the 960 wide row. The format label therefore moves from 290 to 190 to leave it
            // room.
            format->gameObject().GetComponent<RectTransform>()->SetAnchoredPosition({190, 30});
        }
    }
}

// Rebuilt on every model, unlike the tournament rows: with nothing to press in it, replacing the
// rows cannot swallow a press. The first MaxHistoryRows matches are shown, in the order the model
// gives them.
void RemotePlatformView::BuildHistory(const RemoteLobbyModel& model) {
    GameObject* list = history_.Get();
    if (!list) return;
    // Rows only: no button lives here.
    ClearChildren(list);
    if (model.history.empty()) {
        // While loading, an empty history may just not have arrived, so the label stays blank
        // instead of claiming that there are no matches.
        widgets::Label(list, "NoMatches", {0.5f, 1}, {960, 60}, {0, -1380},
                       model.loading ? "" : "No matches yet", 40, style::Muted);
        return;
    }
    constexpr float Top = -1380, RowHeight = 64;
    int n = 0;
    for (const auto& m : model.history) {
        if (n == MaxHistoryRows) break;
        GameObject* row = ui::Rect(list, "Match", {0.5f, 1}, {960, RowHeight - 4},
                                   {0, Top - RowHeight * static_cast<float>(n)}, {0.5f, 0.5f});
        ++n;
        Left(widgets::Label(row, "Number", {0.5f, 0.5f}, {140, RowHeight}, {-400, 0},
                            "#" + std::to_string(m.match), 36, style::Ink));
        Left(widgets::Label(row, "Tournament", {0.5f, 0.5f}, {360, RowHeight}, {-150, 0}, m.tournamentName,
                            32, style::Muted));
        const std::string state = HistoryState(m);
        // Compared with the server's own words. A word not listed here, including a new one, is
        // drawn in the neutral colour.
        const bool bad = state == "flagged" || state == "lost" || state == "forfeit" || state == "abandoned";
        Left(widgets::Label(row, "State", {0.5f, 0.5f}, {200, RowHeight}, {130, 0}, state, 32,
                            bad ? style::Warm : style::Muted));
        // The verified score takes precedence over the reported one; a match with neither shows
        // "-".
        const std::optional<int64_t> score = m.verifiedScore ? m.verifiedScore : m.score;
        Bold(Right(widgets::Label(row, "Score", {0.5f, 0.5f}, {220, RowHeight}, {360, 0},
                                  score ? NumberFormat::N0(*score) : "-", 38, style::Ink)));
    }
}

// --- Joining
// -------------------------------------------------------------------------------------------------------

void RemotePlatformView::ShowJoining(const JoiningModel& model) {
    Engine::BuildScope scope(engine_);
    const protocol::Tournament& t = model.tournament;
    if (GameObject* c = Begin(Kind::Joining)) {
        BackButton(c);
        Bold(widgets::Label(c, "Heading", {0.5f, 1}, {960, 130}, {0, -260}, t.name, 76, style::Ink));
        widgets::Label(c, "Format", {0.5f, 1}, {960, 70}, {0, -370}, FormatName(t.format), 44, style::Accent);
        GameObject* card = ui::Rect(c, "Cost", {0.5f, 1}, {900, 460}, {0, -680}, {0.5f, 0.5f});
        widgets::Panel(card);
        // Makes one caption and value row on the cost card and stores the value's label in the
        // member passed by reference, so the updates after the build can reach it. The rows are 90
        // apart and centred on the card: 135, 45, -45 and -135.
        auto line = [&](const char* name, float y, const char* what, Handle<Text>& value, Color color) {
            GameObject* row = ui::Rect(card, name, {0.5f, 0.5f}, {780, 80}, {0, y}, {0.5f, 0.5f});
            Left(widgets::Label(row, "What", {0.5f, 0.5f}, {400, 80}, {-190, 0}, what, 42, style::Muted));
            value = Handle<Text>(
                Bold(Right(widgets::Label(row, "Value", {0.5f, 0.5f}, {400, 80}, {190, 0}, "", 46, color))));
        };
        line("Fee", 135, "Entry fee", fee_, style::Ink);
        line("Balance", 45, "Your wallet", have_, style::Ink);
        line("After", -45, "After joining", after_, style::Accent);
        line("Prize", -135, "Prize", prize_, style::Ink);
        afford_ =
            Handle<Text>(widgets::Label(c, "Afford", {0.5f, 1}, {960, 70}, {0, -960}, "", 42, style::Warm));
        status_ =
            Handle<Text>(widgets::Label(c, "Status", {0.5f, 1}, {960, 60}, {0, -1040}, "", 40, style::Muted));
        BuildFault(c, -1230);
        Button* confirm = widgets::PillButton(c, "joining_confirm", {0.5f, 0}, {620, 180}, {0, 430}, "PLAY",
                                              style::Play, 76);
        confirm->onClick.Subscribe(confirm, [this] { platform_.ConfirmJoin(); });
        confirm_ = Handle<Button>(confirm);
        Button* back =
            widgets::PillButton(c, "joining_back", {0.5f, 0}, {420, 130}, {0, 230}, "Back", style::Slate, 56);
        back->onClick.Subscribe(back, [this] { platform_.Back(); });
    }
    SetText(fee_, t.entryFee > 0 ? Money(t.entryFee, model.currency) : "Free");
    SetText(have_, Money(model.balance, model.currency));
    // The remainder is shown only when the entry can be paid, so a negative balance never appears
    // here. With 120 in the wallet and a fee of 50 it reads 70; with 30 it is "-", and the line
    // below asks for 50 - 30 = 20 more.
    SetText(after_, model.canAfford ? Money(model.balance - t.entryFee, model.currency) : "-");
    SetText(prize_, t.prize > 0 ? Money(t.prize, model.currency) : "-");
    SetText(afford_, model.canAfford ? ""
                                     : "Not enough " + model.currency + ": you need " +
                                           Money(t.entryFee - model.balance, model.currency) + " more.");
    SetText(status_, model.busy ? "Joining…" : "");
    // Both conditions matter: the busy flag stops a second press from joining twice while the
    // first is under way.
    SetInteractable(confirm_, model.canAfford && !model.busy);
    SetFault(model.fault);
}

// --- Results
// -------------------------------------------------------------------------------------------------------

void RemotePlatformView::ShowResults(const RemoteResultsModel& model) {
    Engine::BuildScope scope(engine_);
    if (GameObject* c = Begin(Kind::Results)) {
        BackButton(c);
        widgets::Label(c, "Heading", {0.5f, 1}, {960, 100}, {0, -200}, model.tournamentName, 56,
                       style::Muted);
        finalScore_ = Handle<Text>(
            Bold(widgets::Label(c, "FinalScore", {0.5f, 1}, {1000, 220}, {0, -340}, "", 170, style::Accent)));
        headline_ = Handle<Text>(
            Bold(widgets::Label(c, "Headline", {0.5f, 1}, {980, 150}, {0, -560}, "", 56, style::Ink)));
        detail_ =
            Handle<Text>(widgets::Label(c, "Detail", {0.5f, 1}, {980, 120}, {0, -690}, "", 44, style::Muted));
        GameObject* card = ui::Rect(c, "Board", {0.5f, 1}, {900, 520}, {0, -1030}, {0.5f, 0.5f});
        widgets::Panel(card);
        rank_ = Handle<Text>(
            Bold(widgets::Label(card, "Rank", {0.5f, 1}, {800, 80}, {0, -80}, "", 50, style::Accent)));
        boardCard_ = Handle<GameObject>(card);
        // Stays hidden until a model brings a leaderboard, as not every result has one.
        card->SetActive(false);
        BuildFault(c, -1030);
        Button* again = widgets::PillButton(c, "results_again", {0.5f, 0}, {620, 180}, {0, 430}, "PLAY AGAIN",
                                            style::Play, 72);
        again->onClick.Subscribe(again, [this] { platform_.PlayAgain(); });
        again_ = Handle<Button>(again);
        Button* lobby = widgets::PillButton(c, "results_lobby", {0.5f, 0}, {420, 130}, {0, 230}, "Lobby",
                                            style::Slate, 56);
        lobby->onClick.Subscribe(lobby, [this] { platform_.Back(); });
    }
    SetText(finalScore_, NumberFormat::N0(model.finalScore));
    SetText(headline_, model.headline);
    SetText(detail_, OutcomeDetail(model));
    // Another match only once this one is the server's.
    SetInteractable(again_,
                    model.phase != SubmissionPhase::Sending && model.phase != SubmissionPhase::WaitingToSend);
    GameObject* card = boardCard_.Get();
    if (card) {
        card->SetActive(model.leaderboard.has_value());
        if (model.leaderboard) {
            const protocol::Leaderboard& board = *model.leaderboard;
            // Without an own entry the line gives only the size of the board: "Rank 3 of 120"
            // becomes "120 ranked".
            SetText(rank_, board.me ? "Rank " + NumberFormat::N0(board.me->rank) + " of " +
                                          NumberFormat::N0(board.rankedPlayers)
                                    : NumberFormat::N0(board.rankedPlayers) + " ranked");
            // Five rows starting at -170 put the last at -170 - 4 * 64 = -426, inside the 520 high
            // card.
            BuildBoardRows(card, board, -170, 5, boardRows_);
        }
    }
    SetFault(model.fault);
}

// Replaces the list held in slot with up to rows entries, the first centred at top. Results and
// Leaderboard both pass boardRows_, so the slot always refers to the list built last. The rows
// carry no buttons, so they can be rebuilt on every model.
void RemotePlatformView::BuildBoardRows(GameObject* parent, const protocol::Leaderboard& board, float top,
                                        int rows, Handle<GameObject>& slot) {
    if (GameObject* old = slot.Get()) {
        old->SetActive(false);
        engine_.Destroy(old);
    }
    GameObject* list = ui::Fill(parent, "Rows");
    slot = Handle<GameObject>(list);
    constexpr float RowHeight = 64;
    int n = 0;
    for (const auto& row : board.top) {
        if (n == rows) break;
        // The player's row is recognised by rank and name together, so someone tied at the same
        // rank under another name is not highlighted. If the player stands below the rows shown,
        // no row is.
        const bool me = board.me && board.me->rank == row.rank && board.me->name == row.name;
        const Color ink = me ? style::Accent : style::Ink;
        GameObject* r = ui::Rect(list, "Row", {0.5f, 1}, {780, RowHeight - 4},
                                 {0, top - RowHeight * static_cast<float>(n)}, {0.5f, 0.5f});
        ++n;
        Left(widgets::Label(r, "Place", {0.5f, 0.5f}, {120, RowHeight}, {-330, 0}, std::to_string(row.rank),
                            40, ink));
        Left(widgets::Label(r, "Name", {0.5f, 0.5f}, {420, RowHeight}, {-60, 0}, row.name, 40, ink));
        Bold(Right(widgets::Label(r, "Score", {0.5f, 0.5f}, {220, RowHeight}, {280, 0},
                                  NumberFormat::N0(row.score), 40, ink)));
    }
    // n is still zero only when the board had no entries to draw, so the note takes the place of
    // the first row.
    if (n == 0)
        widgets::Label(list, "Empty", {0.5f, 1}, {780, 60}, {0, top}, "Nobody is ranked yet", 40,
                       style::Muted);
}

// --- Leaderboard
// ----------------------------------------------------------------------------------------------------

void RemotePlatformView::ShowLeaderboard(const LeaderboardModel& model) {
    Engine::BuildScope scope(engine_);
    if (GameObject* c = Begin(Kind::Leaderboard)) {
        BackButton(c);
        ui::AddImage(ui::Rect(c, "Star", {0.5f, 1}, {140, 140}, {0, -90}, {0.5f, 1}),
                     Sprites::Get(ArtId::IconStar), style::Accent);
        Bold(widgets::Label(c, "Heading", {0.5f, 1}, {960, 120}, {0, -300}, "Leaderboard", 80, style::Ink));
        boardHeading_ =
            Handle<Text>(widgets::Label(c, "Ranked", {0.5f, 1}, {960, 60}, {0, -390}, "", 42, style::Muted));
        GameObject* card = ui::Rect(c, "Board", {0.5f, 1}, {900, 800}, {0, -880}, {0.5f, 0.5f});
        widgets::Panel(card);
        fullBoard_ = Handle<GameObject>(card);
        boardMe_ = Handle<Text>(
            Bold(widgets::Label(c, "Me", {0.5f, 1}, {960, 70}, {0, -1340}, "", 46, style::Accent)));
        status_ =
            Handle<Text>(widgets::Label(c, "Status", {0.5f, 0}, {960, 60}, {0, 370}, "", 38, style::Muted));
        BuildFault(c, -880);
        Button* refresh = widgets::PillButton(c, "leaderboard_refresh", {0.5f, 0}, {420, 130}, {0, 200},
                                              "Refresh", style::Slate, 52);
        refresh->onClick.Subscribe(refresh, [this] { platform_.Refresh(); });
    }
    SetText(status_, model.loading ? "Loading…" : "");
    // A model without a board, as may come while loading, leaves the last heading and rows
    // standing instead of blanking the screen.
    if (model.board) {
        SetText(boardHeading_, NumberFormat::N0(model.board->rankedPlayers) +
                                   (model.board->rankedPlayers == 1 ? " player ranked" : " players ranked"));
        // Gives the player's own place apart from the rows, so it can be read even when it lies
        // below the ten shown.
        SetText(boardMe_, model.board->me ? "You: rank " + NumberFormat::N0(model.board->me->rank) + "   " +
                                                NumberFormat::N0(model.board->me->score)
                                          : "");
        // Ten rows starting at -80 put the last at -80 - 9 * 64 = -656, inside the 800 high card.
        if (GameObject* card = fullBoard_.Get()) BuildBoardRows(card, *model.board, -80, 10, boardRows_);
    }
    SetFault(model.fault);
}

// Removes the screen but keeps the root for the next one. Setting the kind to None makes the
// following Begin build anew, even for the same screen, so a reopened sign-in starts with a fresh
// form.
void RemotePlatformView::Hide() {
    if (GameObject* old = content_.Get()) {
        old->SetActive(false);
        engine_.Destroy(old);
    }
    content_.Reset();
    kind_ = Kind::None;
}

// Reports the text fields a player can currently reach, with their position, focus and content.
// The list is empty when no screen is up or the screen has no active field.
nlohmann::json RemotePlatformView::ControlState() const {
    nlohmann::json fields = nlohmann::json::array();
    if (content_.Get())
        for (const Handle<TextField>* h : {&nameField_, &passwordField_}) {
            TextField* f = h->Get();
            // Skips the password field in guest mode, where its box is inactive, and fields of a
            // screen that was hidden but not yet destroyed.
            if (!f || !f->gameObject().ActiveInHierarchy()) continue;
            Vec2 centre;
            if (auto* rect = f->gameObject().GetComponent<RectTransform>()) {
                auto c = rect->GetWorldCorners();
                // Corners 0 and 2 lie diagonally opposite, so their average is the centre of the
                // field, whatever its pivot. It is then converted to the canvas's reference units.
                centre = Canvas::WorldToReference(((c[0] + c[2]) * 0.5f).XY());
            }
            // Positions are rounded to one decimal: 123.456 becomes 1234.56, then 1235, then
            // 123.5.
            nlohmann::json j = {{"name", f->gameObject().name},
                                {"x", std::round(centre.x * 10) / 10},
                                {"y", std::round(centre.y * 10) / 10},
                                {"focused", f->Focused()},
                                {"length", TextField::Length(f->text)}};
            // A secret is never reported, only how long it is.
            j["text"] = f->secret ? nlohmann::json() : nlohmann::json(f->text);
            fields.push_back(std::move(j));
        }
    return {{"fields", std::move(fields)}};
}

}  // namespace tess
