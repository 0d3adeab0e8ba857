/*
 * Runs tournament play against a server, from signing in through lobby, joining and match to the
 * result. Button methods send requests through api_; the answers arrive inside client_->Poll() in
 * Update, fill a screen's model and redraw it. Final scores go through outbox_ and courier_
 * instead, so they do not depend on the screen that is up. retry_ holds what the Retry button
 * repeats, and Show clears it when the screen changes. Update has to be called regularly: answers,
 * timed retries and result polls all wait for it.
 */
#include "platform/remote/RemoteTournamentPlatform.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>

#include "platform/core/Log.h"
#include "platform/remote/LogPacking.h"
#include "platform/remote/ResultHeadline.h"
#include "protocol/Paths.h"
#include "protocol/Players.h"
#include "protocol/Tournaments.h"

namespace tess {

namespace {

constexpr const char* TokenKeyPrefix = "remote.token@";
constexpr const char* NameKeyPrefix = "remote.name@";
// Before tokens were kept per server: such a token names no server, so it is sent to none.
constexpr const char* UnboundTokenKey = "remote.token";

// The address as a key: host names and schemes ignore case, and a trailing slash changes nothing.
std::string ServerKey(std::string_view url) {
    std::string key(url);
    while (!key.empty() && key.back() == '/') key.pop_back();
    // The whole address is lowered, path included. The cast to unsigned char is needed because
    // tolower is undefined for negative values, which a plain char may hold.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}
constexpr const char* JoinKeyPrefix = "remote.joinKey.";
// In seconds: the ceiling that PollResult puts on its growing wait.
constexpr double LongestResultPoll = 15;

// The rules as the game reads them: each key's text form.
TournamentPlatform::Rules RulesOf(const nlohmann::json& rules) {
    // A string is taken as it is, because dump() would put quotes round it; other values use their
    // JSON text, so 5 becomes "5" and true becomes "true".
    TournamentPlatform::Rules out;
    for (const auto& [key, value] : rules.items())
        out[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return out;
}

// Eight draws give four hex digits each, 32 in all. Only the low 16 bits of a draw are used,
// lowest digit first: 0x1a2b adds "b2a1".
std::string RandomKey() {
    std::random_device device;
    static constexpr char Hex[] = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 8; ++i) {
        const uint32_t v = device();
        for (int b = 0; b < 4; ++b) key += Hex[(v >> (b * 4)) & 15];
    }
    return key;
}

}  // namespace

// api_ refers to *client_, and courier_ to *outbox_ and api_. Members are built in the order the
// class declares them, so these must keep their order there.
RemoteTournamentPlatform::RemoteTournamentPlatform(RemoteTournamentOptions options,
                                                   std::unique_ptr<HttpClient> client)
    : options_(std::move(options)),
      client_(std::move(client)),
      api_(*client_, options_.serverUrl, options_.timeouts),
      outbox_(Outbox::Open(
          options_.dataFolder.empty() ? std::filesystem::path() : Outbox::FileIn(options_.dataFolder),
          ServerKey(options_.serverUrl))),
      courier_(*outbox_, api_, options_.retries,
               {[this](const Outbox::Entry& e, const protocol::MatchResult& r) { Delivered(e, r); },
                [this](const Outbox::Entry& e, const ApiFault& f, double in) { Deferred(e, f, in); },
                [this](const Outbox::Entry& e, const ApiFault& f) { Refused(e, f); }}) {
    // The saved token is loaded before the courier gets its first turn, since it sends nothing
    // without one.
    api_.SetToken(Prefs().GetString(TokenKey(options_.serverUrl)));
    if (!api_.HasToken() && Prefs().HasKey(UnboundTokenKey))
        Log::Warning(
            "A player's token kept by an older version names no server and is not used; sign in again");
    // Done here, before this run can begin a match, so the rows found in play come from before
    // this run.
    for (const int64_t match : outbox_->AbandonLeftovers())
        Log::Warning("Match " + std::to_string(match) +
                     " was left mid-play by the last run; reporting it abandoned");
    // Counted after the leftovers were queued, so they are included.
    RefreshOutboxSize();
    if (outboxSize_ > 0) Log::Info(std::to_string(outboxSize_) + " match reports wait to be sent");
    // This only marks the outbox due; the first request leaves in Update.
    courier_.SendNow();
}

RemoteTournamentPlatform::~RemoteTournamentPlatform() = default;

// Each server has a key of its own, so changing servers does not send one server's token to
// another.
std::string RemoteTournamentPlatform::TokenKey(std::string_view serverUrl) {
    return TokenKeyPrefix + ServerKey(serverUrl);
}

std::string RemoteTournamentPlatform::NameKey(std::string_view serverUrl) {
    return NameKeyPrefix + ServerKey(serverUrl);
}

// options_.now replaces the clock when set. Otherwise the steady clock is used, which does not
// jump when the system time is changed; its values mean something only against each other.
double RemoteTournamentPlatform::Now() const {
    if (options_.now) return options_.now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

PreferencesStore& RemoteTournamentPlatform::Prefs() const {
    return options_.preferences ? *options_.preferences : PreferencesStore::Current();
}

// Draws at once, so screens attached late catch up with a state that was reached without them.
void RemoteTournamentPlatform::SetScreens(std::unique_ptr<RemotePlatformScreens> screens) {
    screens_ = std::move(screens);
    ShowCurrent();
}

std::string_view RemoteTournamentPlatform::ScreenName(Screen screen) {
    switch (screen) {
        case Screen::None:
            return "none";
        case Screen::SignIn:
            return "sign_in";
        case Screen::Lobby:
            return "lobby";
        case Screen::Joining:
            return "joining";
        case Screen::Results:
            return "results";
        case Screen::Leaderboard:
            return "leaderboard";
    }
    return "none";
}

// A change of screen cancels the old one's requests and forgets its retry, so a late answer cannot
// act on the new screen. Code that sets retry_ must therefore do it after Show. Showing the same
// screen again keeps both and only redraws.
void RemoteTournamentPlatform::Show(Screen screen) {
    if (screen != screen_) {
        CancelScreenRequests();
        retry_ = nullptr;
        retryDueAt_ = -1;
    }
    screen_ = screen;
    ShowCurrent();
}

// Without screens the state still moves on; just the drawing is left out.
void RemoteTournamentPlatform::ShowCurrent() {
    if (!screens_) return;
    switch (screen_) {
        case Screen::None:
            screens_->Hide();
            break;
        case Screen::SignIn:
            screens_->ShowSignIn(signIn_);
            break;
        case Screen::Lobby:
            screens_->ShowLobby(lobby_);
            break;
        case Screen::Joining:
            screens_->ShowJoining(joining_);
            break;
        case Screen::Results:
            screens_->ShowResults(results_);
            break;
        case Screen::Leaderboard:
            screens_->ShowLeaderboard(leaderboard_);
            break;
    }
}

// Covers only the requests listed in screenRequests_. Running scores, result polls, the results'
// leaderboard and the courier's sends are not listed, so they go on when the screen changes.
void RemoteTournamentPlatform::CancelScreenRequests() {
    for (const auto id : screenRequests_) api_.Cancel(id);
    screenRequests_.clear();
    lobbyAnswersDue_ = 0;
}

// Besides building the notice, this records how long the server asked to be left alone: at 50 with
// a Retry-After of 20, Retry() holds presses until 70. A fault without such a wait leaves an
// earlier one standing.
FaultNotice RemoteTournamentPlatform::Notice(const ApiFault& fault) {
    if (fault.retryAfterSeconds > 0) retryNotBefore_ = Now() + fault.retryAfterSeconds;
    return {fault.PlainMessage(), fault.Retryable(), std::nullopt};
}

// Keeps the count in memory, so ControlState and the lobby need no query. It must be called after
// each change to the outbox.
void RemoteTournamentPlatform::RefreshOutboxSize() {
    outboxSize_ = outbox_->Size();
    lobby_.unsent = outboxSize_;
}

// --- Signing in ---------------------------------------------------------------------------------------

void RemoteTournamentPlatform::SetToken(const std::string& token, const std::string& name) {
    // The token must be in api_ before the courier is woken below, because its Update checks
    // HasToken().
    api_.SetToken(token);
    Prefs().SetString(TokenKey(options_.serverUrl), token);
    Prefs().SetString(NameKey(options_.serverUrl), name);
    // Whatever waited for a sign-in goes now.
    courier_.SendNow();
}

// The name stays in the preferences, and ToSignIn offers it again.
void RemoteTournamentPlatform::DropToken() {
    api_.SetToken("");
    Prefs().DeleteKey(TokenKey(options_.serverUrl));
}

// Starts from an empty model, which also clears a busy flag left from an earlier visit.
void RemoteTournamentPlatform::ToSignIn(std::optional<FaultNotice> fault) {
    signIn_ = {};
    signIn_.suggestedName = Prefs().GetString(NameKey(options_.serverUrl));
    signIn_.fault = std::move(fault);
    Show(Screen::SignIn);
}

// True means the sign-in screen is already up, so the caller must return without touching its own
// screen. A false answer leaves the fault for the caller to show.
bool RemoteTournamentPlatform::HandleUnauthorized(const ApiFault& fault) {
    if (fault.kind != ApiFault::Kind::Unauthorized) return false;
    Log::Warning("The server no longer knows this player's token; asking to sign in");
    DropToken();
    ToSignIn(Notice(fault));
    return true;
}

void RemoteTournamentPlatform::CreateGuest(const std::string& name) {
    if (screen_ != Screen::SignIn) {
        Log::Warning("CreateGuest ignored: the sign-in screen is not up");
        return;
    }
    // Set before the request, so the screen can hold its buttons back until the answer clears it.
    signIn_.busy = true;
    signIn_.fault.reset();
    ShowCurrent();
    screenRequests_.push_back(api_.Call<protocol::SessionAnswer>(
        "POST", protocol::Paths::Players(), protocol::GuestRequest{name},
        [this, name](std::optional<protocol::SessionAnswer> session, const ApiFault* fault) {
            signIn_.busy = false;
            if (fault) {
                signIn_.fault = Notice(*fault);
                // The name is kept in the retry, so pressing Retry asks for the same guest again.
                // Success goes through Show, which drops this retry.
                retry_ = [this, name] { CreateGuest(name); };
                return ShowCurrent();
            }
            Log::Info("New guest player " + std::to_string(session->player));
            SetToken(session->token, session->name);
            Show(Screen::Lobby);
            LoadLobby();
        }));
}

void RemoteTournamentPlatform::SignIn(const std::string& name, const std::string& password) {
    if (screen_ != Screen::SignIn) {
        Log::Warning("SignIn ignored: the sign-in screen is not up");
        return;
    }
    signIn_.busy = true;
    signIn_.fault.reset();
    ShowCurrent();
    screenRequests_.push_back(api_.Call<protocol::SessionAnswer>(
        "POST", protocol::Paths::Sessions(), protocol::SignInRequest{name, password},
        [this, name, password](std::optional<protocol::SessionAnswer> session, const ApiFault* fault) {
            signIn_.busy = false;
            if (fault) {
                signIn_.fault = Notice(*fault);
                // Here Unauthorized means a wrong name or password, not a lost token, so
                // HandleUnauthorized is not used and the message is replaced.
                if (fault->kind == ApiFault::Kind::Unauthorized)
                    signIn_.fault->message = "That name and password do not match.";
                retry_ = [this, name, password] { SignIn(name, password); };
                return ShowCurrent();
            }
            SetToken(session->token, session->name);
            Show(Screen::Lobby);
            LoadLobby();
        }));
}

// --- Lobby ---------------------------------------------------------------------------------------------

void RemoteTournamentPlatform::OpenTournamentLobby(std::unique_ptr<MatchDelegate> matchDelegate) {
    // The game may open the lobby from inside a callback of the delegate it replaces.
    if (delegate_) retired_.push_back(std::move(delegate_));
    // The delegate it replaces stays in retired_ until Update clears that list.
    delegate_ = std::move(matchDelegate);
    if (!api_.HasToken()) return ToSignIn(std::nullopt);
    // Show goes first because it may clear retry_, which LoadLobby then sets.
    Show(Screen::Lobby);
    LoadLobby();
}

// Asks for the player and the tournaments side by side, and ends loading when both are in. What
// the last load brought stays on screen meanwhile.
void RemoteTournamentPlatform::LoadLobby() {
    CancelScreenRequests();
    lobby_.loading = true;
    lobby_.fault.reset();
    retry_ = [this] { LoadLobby(); };
    ShowCurrent();
    // Must follow CancelScreenRequests, which sets it to 0.
    lobbyAnswersDue_ = 2;
    // Either request's failure ends the whole load. The other one is cancelled, so its answer
    // cannot count down or redraw afterwards.
    auto failed = [this](const ApiFault& fault) {
        CancelScreenRequests();
        if (HandleUnauthorized(fault)) return;
        lobby_.loading = false;
        lobby_.fault = Notice(fault);
        lobby_.fault->canRetry = true;  // in the lobby, looking again is always worth a try
        ShowCurrent();
    };
    auto arrived = [this] {
        // The first answer takes the count from 2 to 1 and stops here; the second takes it to 0
        // and ends the loading, whichever comes first.
        if (--lobbyAnswersDue_ > 0) return;
        screenRequests_.clear();
        lobby_.loading = false;
        ShowCurrent();
    };
    // The nullptr becomes a null JSON value, for which RemoteApi sends no body.
    screenRequests_.push_back(api_.Call<protocol::MeAnswer>(
        "GET", protocol::Paths::Me(), nullptr,
        [this, failed, arrived](std::optional<protocol::MeAnswer> me, const ApiFault* fault) {
            if (fault) return failed(*fault);
            lobby_.playerName = me->name;
            lobby_.balance = me->balance;
            lobby_.currency = me->currency;
            lobby_.rating = me->rating;
            lobby_.history = std::move(me->history);
            arrived();
        }));
    screenRequests_.push_back(api_.Call<protocol::TournamentList>(
        "GET", protocol::Paths::Tournaments(), nullptr,
        [this, failed, arrived](std::optional<protocol::TournamentList> list, const ApiFault* fault) {
            if (fault) return failed(*fault);
            lobby_.tournaments = std::move(list->tournaments);
            arrived();
        }));
}

void RemoteTournamentPlatform::Refresh() {
    if (screen_ == Screen::Lobby) return LoadLobby();
    if (screen_ == Screen::Leaderboard) return LoadLeaderboard();
    Log::Warning("Refresh ignored on the " + std::string(ScreenName(screen_)) + " screen");
}

void RemoteTournamentPlatform::OpenLeaderboard(int64_t tournament) {
    if (screen_ != Screen::Lobby && screen_ != Screen::Results) {
        Log::Warning("OpenLeaderboard ignored: neither the lobby nor the results are up");
        return;
    }
    // Emptied so that another tournament's rows do not show while this one loads. A Refresh skips
    // this step and keeps its rows.
    leaderboard_ = {};
    leaderboard_.tournament = tournament;
    Show(Screen::Leaderboard);
    LoadLeaderboard();
}

void RemoteTournamentPlatform::LoadLeaderboard() {
    CancelScreenRequests();
    leaderboard_.loading = true;
    leaderboard_.fault.reset();
    retry_ = [this] { LoadLeaderboard(); };
    ShowCurrent();
    screenRequests_.push_back(api_.Call<protocol::Leaderboard>(
        "GET", protocol::Paths::Leaderboard(leaderboard_.tournament, options_.leaderboardRows), nullptr,
        [this](std::optional<protocol::Leaderboard> board, const ApiFault* fault) {
            leaderboard_.loading = false;
            // A failed load leaves the earlier board in place and adds the notice to it.
            if (fault) {
                if (HandleUnauthorized(*fault)) return;
                leaderboard_.fault = Notice(*fault);
            } else {
                leaderboard_.board = std::move(board);
            }
            ShowCurrent();
        }));
}

// --- Joining ---------------------------------------------------------------------------------------------

void RemoteTournamentPlatform::SelectTournament(int64_t tournament) {
    if (screen_ != Screen::Lobby) {
        Log::Warning("SelectTournament ignored: the lobby is not up");
        return;
    }
    // Works from the list the lobby last loaded and sends nothing. The tournament is copied, so a
    // later reload of the list does not change what is being joined.
    const auto it = std::find_if(lobby_.tournaments.begin(), lobby_.tournaments.end(),
                                 [tournament](const auto& t) { return t.id == tournament; });
    if (it == lobby_.tournaments.end()) {
        Log::Warning("SelectTournament ignored: tournament " + std::to_string(tournament) + " is not listed");
        return;
    }
    joining_ = {};
    joining_.tournament = *it;
    joining_.balance = lobby_.balance;
    joining_.currency = lobby_.currency;
    // A balance equal to the fee is enough: 100 covers a fee of 100, 99 does not.
    joining_.canAfford = lobby_.balance >= it->entryFee;
    Show(Screen::Joining);
}

std::string RemoteTournamentPlatform::JoinKeyFor(int64_t tournament) {
    // Kept until the server answers, so a join whose answer was lost is asked again with the same key and
    // never charged twice.
    const std::string key = JoinKeyPrefix + std::to_string(tournament);
    // An empty value counts as no key. A new one is saved before the request leaves, so a restart
    // finds it as well.
    std::string value = Prefs().GetString(key);
    if (value.empty()) {
        value = RandomKey();
        Prefs().SetString(key, value);
    }
    return value;
}

// The busy test keeps a second press from sending a second join. The balance is the one last heard
// of, and when it is too small nothing is sent.
void RemoteTournamentPlatform::ConfirmJoin() {
    if (screen_ != Screen::Joining || joining_.busy) {
        Log::Warning("ConfirmJoin ignored: the joining screen is not up or is busy");
        return;
    }
    if (!joining_.canAfford) {
        joining_.fault =
            FaultNotice{"Not enough " + joining_.currency + " in your wallet for this entry fee.", false, {}};
        return ShowCurrent();
    }
    Join();
}

void RemoteTournamentPlatform::Join() {
    joining_.busy = true;
    joining_.fault.reset();
    ShowCurrent();
    // Copied out, because the answer arrives later and has to delete the key of the tournament
    // that was asked for.
    const int64_t tournament = joining_.tournament.id;
    screenRequests_.push_back(api_.Call<protocol::JoinAnswer>(
        "POST", protocol::Paths::Join(tournament), protocol::JoinRequest{JoinKeyFor(tournament)},
        [this, tournament](std::optional<protocol::JoinAnswer> joined, const ApiFault* fault) {
            if (fault) {
                // Returns before the key is deleted, so signing in again and joining repeats the
                // same key. A retryable fault keeps it too, as the join may have gone through.
                if (HandleUnauthorized(*fault)) return;
                // A refusal recorded nothing: the next attempt is a new join.
                if (!fault->Retryable()) Prefs().DeleteKey(JoinKeyPrefix + std::to_string(tournament));
                joining_.busy = false;
                joining_.fault = Notice(*fault);
                retry_ = [this] { Join(); };
                return ShowCurrent();
            }
            Prefs().DeleteKey(JoinKeyPrefix + std::to_string(tournament));
            matchId_ = joined->match;
            tournament_ = joining_.tournament;
            // A ticket from the previous match must not stand in for this one while the new one is
            // awaited.
            ticket_.reset();
            Log::Info("Joined tournament " + std::to_string(tournament) + " as match " +
                      std::to_string(joined->match));
            StartTicket();
        }));
}

// A step apart from Join, so a failure here is retried from here: the match is already joined, and
// going back to Join would ask for another. It needs matchId_, which Join's answer sets.
void RemoteTournamentPlatform::StartTicket() {
    joining_.busy = true;
    joining_.fault.reset();
    ShowCurrent();
    screenRequests_.push_back(
        api_.Call<protocol::Ticket>("POST", protocol::Paths::Start(*matchId_), nlohmann::json::object(),
                                    [this](std::optional<protocol::Ticket> ticket, const ApiFault* fault) {
                                        if (fault) {
                                            if (HandleUnauthorized(*fault)) return;
                                            joining_.busy = false;
                                            joining_.fault = Notice(*fault);
                                            retry_ = [this] { StartTicket(); };
                                            return ShowCurrent();
                                        }
                                        BeginMatch(*ticket);
                                    }));
}

// --- The match -------------------------------------------------------------------------------------------

void RemoteTournamentPlatform::BeginMatch(const protocol::Ticket& ticket) {
    if (!delegate_) {
        Log::Error("The match cannot begin: the game gave the lobby no match delegate");
        return;
    }
    // Kept because the running scores and the final submission read the match and its ticket from
    // here.
    ticket_ = ticket;
    // Before the first move: if the process dies from here on, the next start reports it abandoned.
    outbox_->BeginMatch(ticket.match, ticket.ticket);
    rules_ = RulesOf(ticket.rules);
    // Seeded before the delegate is called, so the game's first draw already comes from the
    // ticket's seed.
    random_.Seed(ticket.seed);
    unsentRunning_.reset();
    resultPollAt_ = -1;
    // This sets results_.match to 0, so late answers about an earlier match no longer compare
    // equal and are left out of the results.
    results_ = {};
    if (options_.onMatchTicket)
        options_.onMatchTicket({std::to_string(ticket.match), ticket.seed, ticket.rules});
    // Set before the delegate is told, because FairRandomRange and the score calls refuse to work
    // without it and the game may use them straight away.
    inProgress_ = true;
    Show(Screen::None);
    Log::Info("Match " + std::to_string(ticket.match) + " begins with seed " + std::to_string(ticket.seed));

    MatchInfo info;
    info.name = tournament_ ? tournament_->name : "Tournament";
    const int64_t fee = tournament_ ? tournament_->entryFee : 0;
    // An entry fee above 0 makes it a cash match; without a known tournament the fee counts as 0.
    info.isCash = fee > 0;
    info.entryCash = static_cast<float>(fee);
    // Comes last, so the game finds everything set up if it calls back from inside.
    delegate_->OnMatchWillBegin(info);
}

// Outside a match it answers min and draws nothing, so a stray call does not shift the sequence.
int RemoteTournamentPlatform::FairRandomRange(int min, int max) {
    if (!inProgress_) {
        Log::Error("FairRandomRange(" + std::to_string(min) + ", " + std::to_string(max) +
                   ") asked outside a match; answering " + std::to_string(min));
        return min;
    }
    return random_.Range(min, max);
}

void RemoteTournamentPlatform::ReportRunningScore(int score) {
    if (!inProgress_) {
        Log::Warning("Running score " + std::to_string(score) + " reported outside a match; ignored");
        return;
    }
    // Overwrites a score still waiting. If 10 is on its way when 20 and then 30 are reported, 30
    // is sent next and 20 is not.
    unsentRunning_ = score;
    if (!runningInFlight_) SendRunningScore();
}

void RemoteTournamentPlatform::SendRunningScore() {
    // One report on its way at a time, the newest score next: a slow server sees fewer, never out of order.
    if (!unsentRunning_ || !ticket_) return;
    const int64_t match = ticket_->match;
    const int score = *unsentRunning_;
    // Emptied before sending, so the answer starts another report only if a newer score came in
    // meanwhile.
    unsentRunning_.reset();
    runningInFlight_ = true;
    api_.Raw("POST", protocol::Paths::Score(match), protocol::ScoreReport{score}, false,
             [this, match](long, const nlohmann::json&, const ApiFault*) {
                 // The answer and any fault are ignored: a lost running score is not sent again,
                 // and the next one replaces it.
                 runningInFlight_ = false;
                 if (inProgress_ && ticket_ && ticket_->match == match) SendRunningScore();
             });
}

void RemoteTournamentPlatform::SubmitFinalScore(int score) {
    if (!inProgress_ || !ticket_) {
        Log::Warning("Final score " + std::to_string(score) + " submitted outside a match; ignored");
        return;
    }
    // Cleared first, so a second final score for the same match is ignored.
    inProgress_ = false;
    unsentRunning_.reset();
    const std::string log = options_.matchLog ? options_.matchLog() : std::string();
    if (log.empty())
        Log::Warning("Match " + std::to_string(ticket_->match) + " is submitted without an input log");
    // Stored before anything is sent: from here the match survives a crash or a dead network.
    if (!outbox_->Submit(ticket_->match, ticket_->ticket, score, LogPacking::Pack(log)))
        Log::Error("Match " + std::to_string(ticket_->match) + " could not be kept for sending");
    RefreshOutboxSize();

    results_ = {};
    // Set before the courier sends, because its listeners compare an entry's match with this one
    // to decide whether the results screen is concerned.
    results_.match = ticket_->match;
    results_.tournamentName = tournament_ ? tournament_->name : "";
    results_.format = tournament_ ? tournament_->format : "";
    results_.finalScore = score;
    results_.phase = SubmissionPhase::Sending;
    results_.headline = "Sending…";
    Show(Screen::Results);
    retry_ = [this] { courier_.SendNow(); };
    courier_.SendNow();
    // Gives the courier a turn now instead of at the next Update. It sends the oldest entry, so
    // reports queued earlier still go before this match.
    courier_.Update(Now());
}

// --- Results ---------------------------------------------------------------------------------------------

void RemoteTournamentPlatform::Delivered(const Outbox::Entry& entry, const protocol::MatchResult& result) {
    RefreshOutboxSize();
    // Recorded for earlier matches as well, since ControlState reports the last result whatever
    // match it belongs to.
    lastResult_ = result;
    if (entry.match != results_.match) return;  // an earlier run's report: the lobby's history shows it
    ShowResult(result);
    if (!protocol::IsFinalStatus(result.status)) {
        // Each delivery starts from the short wait again; PollResult lengthens it from there.
        resultPollWait_ = options_.resultPollSeconds;
        resultPollAt_ = Now() + resultPollWait_;
    }
}

// The entry is still in the outbox, so this only explains the delay. Unlike HandleUnauthorized it
// leaves the current screen up, because a report can fail while the player is doing something
// else.
void RemoteTournamentPlatform::Deferred(const Outbox::Entry& entry, const ApiFault& fault, double retryIn) {
    RefreshOutboxSize();
    // Applies to earlier matches' entries too: the token is the same for all of them.
    if (fault.kind == ApiFault::Kind::Unauthorized) DropToken();
    if (entry.match != results_.match) return;
    // The model is changed even when the results are not up, because ControlState reports the
    // phase and headline from it.
    results_.phase = SubmissionPhase::WaitingToSend;
    results_.headline = "Waiting to send";
    if (fault.kind == ApiFault::Kind::Unauthorized) {
        results_.fault = FaultNotice{
            "Your session has ended. Sign in to send this match: it is kept on this device until then.",
            true,
            {}};
        retry_ = [this] { ToSignIn(std::nullopt); };
    } else {
        results_.fault = FaultNotice{
            fault.PlainMessage() + " Your match is kept on this device and will be sent.", true, retryIn};
        retry_ = [this] { courier_.SendNow(); };
    }
    if (screen_ == Screen::Results) ShowCurrent();
}

// The entry has been dropped by now, so the phase becomes final, no retry is offered and no poll
// is started.
void RemoteTournamentPlatform::Refused(const Outbox::Entry& entry, const ApiFault& fault) {
    RefreshOutboxSize();
    if (entry.match != results_.match) return;
    results_.phase = SubmissionPhase::Outcome;
    results_.headline = fault.PlainMessage();
    results_.fault = FaultNotice{fault.PlainMessage(), false, {}};
    retry_ = nullptr;
    if (screen_ == Screen::Results) ShowCurrent();
}

// Shared by the delivery and the later polls. A fault shown earlier goes, since the server has now
// answered about this match.
void RemoteTournamentPlatform::ShowResult(const protocol::MatchResult& result) {
    results_.result = result;
    results_.phase = ResultHeadline::PhaseOf(result);
    results_.headline = ResultHeadline::Text(result);
    results_.fault.reset();
    if (screen_ == Screen::Results) ShowCurrent();
    if (results_.phase == SubmissionPhase::Outcome && result.format == "leaderboard") LoadResultBoard();
}

// Not listed among the screen's requests, so polling goes on after the player leaves the results.
// With resultPollAt_ at -1 no further poll starts until an answer sets it.
void RemoteTournamentPlatform::PollResult() {
    const int64_t match = results_.match;
    resultPollInFlight_ = true;
    resultPollAt_ = -1;
    api_.Call<protocol::MatchResult>(
        "GET", protocol::Paths::Match(match), nullptr,
        [this, match](std::optional<protocol::MatchResult> result, const ApiFault* fault) {
            resultPollInFlight_ = false;
            // Another match has begun or been submitted since the question was asked, so the
            // answer is dropped.
            if (match != results_.match) return;
            // Each answer makes the next wait half as long again, up to the ceiling: 4 s grows to
            // 6, 9, 13.5 and then 15.
            resultPollWait_ = std::min(LongestResultPoll, resultPollWait_ * 1.5);
            if (fault) {
                // The match is the server's now; a later look will tell. Without a token, none will.
                if (fault->Retryable()) resultPollAt_ = Now() + resultPollWait_;
                return;
            }
            lastResult_ = *result;
            ShowResult(*result);
            if (!protocol::IsFinalStatus(result->status)) resultPollAt_ = Now() + resultPollWait_;
        });
}

// The board is an extra: if it cannot be loaded, the result stays as shown and nothing is
// reported.
void RemoteTournamentPlatform::LoadResultBoard() {
    const int64_t tournament = results_.result ? results_.result->tournament : 0;
    const int64_t match = results_.match;
    api_.Call<protocol::Leaderboard>(
        "GET", protocol::Paths::Leaderboard(tournament, options_.leaderboardRows), nullptr,
        [this, match](std::optional<protocol::Leaderboard> board, const ApiFault*) {
            if (match != results_.match || !board) return;
            results_.leaderboard = std::move(board);
            if (screen_ == Screen::Results) ShowCurrent();
        });
}

void RemoteTournamentPlatform::PlayAgain() {
    if (screen_ != Screen::Results || !tournament_) {
        Log::Warning("PlayAgain ignored: the results screen is not up");
        return;
    }
    // Goes straight to joining with the tournament just played, without asking for the list again.
    joining_ = {};
    joining_.tournament = *tournament_;
    joining_.currency = lobby_.currency;
    joining_.balance = lobby_.balance;
    joining_.canAfford = true;  // the server judges; the balance shown is refreshed below
    Show(Screen::Joining);
    screenRequests_.push_back(api_.Call<protocol::MeAnswer>(
        "GET", protocol::Paths::Me(), nullptr, [this](std::optional<protocol::MeAnswer> me, const ApiFault*) {
            // A failure is passed over: the last known balance stays, and so does canAfford.
            if (!me) return;
            lobby_.balance = me->balance;
            joining_.balance = me->balance;
            joining_.canAfford = me->balance >= joining_.tournament.entryFee;
            if (screen_ == Screen::Joining) ShowCurrent();
        }));
}

// --- Buttons everywhere ------------------------------------------------------------------------------------

void RemoteTournamentPlatform::Retry() {
    if (!retry_) {
        Log::Warning("Retry ignored: nothing to retry on the " + std::string(ScreenName(screen_)) +
                     " screen");
        return;
    }
    // A press before the server's wait is over is kept, not lost: at 50 with the wait ending at
    // 70, the notice says 20 s and Update presses again at 70.
    const double now = Now();
    std::optional<FaultNotice>* fault = ScreenFault();
    if (now < retryNotBefore_) {
        // The server asked to wait: the press is kept for the end of that wait.
        retryDueAt_ = retryNotBefore_;
        if (fault && *fault) (*fault)->retryInSeconds = retryNotBefore_ - now;
        return ShowCurrent();
    }
    // The kept press is used up here; otherwise Update would repeat it at each turn.
    retryDueAt_ = -1;
    auto again = retry_;  // it may replace itself
    again();
    // The outbox keeps to the server's wait itself: the screen says when it sends.
    if (screen_ == Screen::Results && results_.fault && results_.fault->canRetry &&
        courier_.NextAttemptAt() > now) {
        results_.fault->retryInSeconds = courier_.NextAttemptAt() - now;
        ShowCurrent();
    }
}

void RemoteTournamentPlatform::Back() {
    switch (screen_) {
        case Screen::Joining:
        case Screen::Leaderboard:
        case Screen::Results:
            // Leaving the joining screen cancels an unanswered join, but its key stays in the
            // preferences, so the next attempt at that tournament repeats it.
            Show(Screen::Lobby);
            LoadLobby();
            break;
        case Screen::Lobby:
        case Screen::SignIn:
            Leave();
            break;
        case Screen::None:
            break;
    }
}

void RemoteTournamentPlatform::Leave() {
    if (screen_ == Screen::None) {
        Log::Warning("Leave ignored: no screen of the platform is up");
        return;
    }
    // Hidden before the delegate is told, so the delegate may open the lobby again from inside
    // that call without having it hidden afterwards.
    Show(Screen::None);
    if (delegate_) delegate_->OnSkillzWillExit();
}

// The order matters. The courier's clock is set before Poll, where its answers count their waits
// from it. Replaced delegates are freed after Poll, when callbacks that may have come from them
// have returned. The courier sends last, so a token or an answer from this turn already counts.
void RemoteTournamentPlatform::Update() {
    const double now = Now();
    courier_.SetClock(now);
    client_->Poll();
    retired_.clear();
    courier_.Update(now);
    // A negative time means that no press is being kept.
    if (retryDueAt_ >= 0 && now >= retryDueAt_) Retry();
    if (resultPollAt_ >= 0 && !resultPollInFlight_ && now >= resultPollAt_) PollResult();
}

// Null means that no screen is up; an empty optional means that the screen has no fault. Callers
// therefore test both.
std::optional<FaultNotice>* RemoteTournamentPlatform::ScreenFault() {
    switch (screen_) {
        case Screen::SignIn:
            return &signIn_.fault;
        case Screen::Lobby:
            return &lobby_.fault;
        case Screen::Joining:
            return &joining_.fault;
        case Screen::Results:
            return &results_.fault;
        case Screen::Leaderboard:
            return &leaderboard_.fault;
        case Screen::None:
            break;
    }
    return nullptr;
}

nlohmann::json RemoteTournamentPlatform::ControlState() const {
    // ScreenFault only hands out an address, and nothing is written through it here, so the object
    // stays unchanged.
    const std::optional<FaultNotice>* fault = const_cast<RemoteTournamentPlatform*>(this)->ScreenFault();
    // Balance is null until a player's name has been loaded, so that a balance not yet known does
    // not read as 0.
    nlohmann::json j = {
        {"kind", "remote"},
        {"screen", ScreenName(screen_)},
        {"signedIn", api_.HasToken()},
        {"player", lobby_.playerName.empty() ? nlohmann::json() : nlohmann::json(lobby_.playerName)},
        {"balance", lobby_.playerName.empty() ? nlohmann::json() : nlohmann::json(lobby_.balance)},
        {"matchId", ticket_ ? nlohmann::json(ticket_->match) : nlohmann::json()},
        {"inProgress", inProgress_},
        {"outbox", outboxSize_},
        {"lastResult", lastResult_ ? nlohmann::json(*lastResult_) : nlohmann::json()},
        {"fault", fault && *fault ? nlohmann::json((*fault)->message) : nlohmann::json()}};
    // The lobby's history as last loaded: each match with where it stands.
    nlohmann::json history = nlohmann::json::array();
    for (const auto& m : lobby_.history)
        history.push_back({{"match", m.match},
                           {"state", m.state},
                           {"result", m.result ? nlohmann::json(*m.result) : nlohmann::json()}});
    j["history"] = std::move(history);
    // Match 0 means there is no submission to describe, which is also the case while a match is
    // being played.
    if (results_.match != 0) {
        j["submission"] = {{"match", results_.match},
                           {"phase", PhaseName(results_.phase)},
                           {"headline", results_.headline},
                           {"score", results_.finalScore}};
    }
    return j;
}

}  // namespace tess
