/*
 * Chooses what to do from the game's JSON state and acts through queued pointer steps, at most one
 * per Tick. Tick is the entry point: it plays out the current gesture, then sits out the cooldown,
 * and then decides anew. On the board a decision goes through ReadCells, ReadTray and BestMove to
 * a Drag; menus go through PressButton to a Click, and a tournament server's screens are answered
 * by direct calls. A placement is judged at a later decision, when CheckLastDrop looks for the
 * piece in the tray, and refused placements feed back into BestMove.
 */
#include "app/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/Game.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/remote/RemoteTournamentPlatform.h"

namespace tess {

namespace {

constexpr int Columns = 9;
constexpr float LiftPixels = 1.5f * 192.0f;  // the piece floats 1.5 world units above the finger
constexpr float DragStart = 16.0f;           // a first move past the drag threshold

using CellIndex = std::map<std::pair<int, int>, int>;

CellIndex IndexCells(const std::vector<AutoplayBot::Cell>& cells) {
    CellIndex index;
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) index[{cells[i].c, cells[i].r}] = i;
    return index;
}

// The lines of the board: columns, then the diagonals both ways, as lists of cell indices.
std::vector<std::vector<int>> Lines(const std::vector<AutoplayBot::Cell>& cells, const CellIndex& index) {
    std::vector<std::vector<int>> lines;
    auto add = [&](auto cellAt) {
        std::vector<int> line;
        // Cells that are absent or disabled are left out, so a line may be shorter than Columns
        // and counts as full without them.
        for (int k = 0; k < Columns; ++k) {
            auto [c, r] = cellAt(k);
            auto it = index.find({c, r});
            if (it != index.end() && !cells[it->second].disabled) line.push_back(it->second);
        }
        if (!line.empty()) lines.push_back(std::move(line));
    };
    for (int c = 0; c < Columns; ++c) add([c](int k) { return std::pair{c, k}; });
    // The row steps by one only every second column, as on a hexagonal grid with staggered
    // columns. For d = 0 the rows run 2, 1, 1, 0, 0, -1 and so on; positions that are not on the
    // board drop out in add.
    for (int d = 0; d < 9; ++d) add([d](int k) { return std::pair{k, d + 2 - (k + 1) / 2}; });
    for (int d = 0; d < 9; ++d) add([d](int k) { return std::pair{Columns - 1 - k, d + 2 - (k + 1) / 2}; });
    return lines;
}

// Gives the cells the piece would cover, or nothing as soon as one tile falls off the board or on
// a busy or disabled cell. The landing column's parity chooses between a tile's two offsets, since
// odd and even columns are staggered.
std::optional<std::vector<int>> Targets(const std::vector<AutoplayBot::Cell>& cells, const CellIndex& index,
                                        const AutoplayBot::Piece& piece, const AutoplayBot::Cell& landing) {
    std::vector<int> out;
    const bool odd = (landing.c & 1) == 1;
    for (const auto& [even, oddOffset] : piece.offsets) {
        Vec2 o = odd ? oddOffset : even;
        // Offsets arrive as floats; rounding takes 0.9999 to 1, where a plain cast would give 0.
        auto it = index.find(
            {landing.c + static_cast<int>(std::lround(o.x)), landing.r + static_cast<int>(std::lround(o.y))});
        if (it == index.end()) return std::nullopt;
        const auto& cell = cells[it->second];
        if (cell.busy || cell.disabled) return std::nullopt;
        out.push_back(it->second);
    }
    return out;
}

}  // namespace

std::vector<AutoplayBot::Cell> AutoplayBot::ReadCells(const nlohmann::json& state) {
    std::vector<Cell> cells;
    if (!state.contains("cells")) return cells;
    for (const auto& j : state["cells"])
        cells.push_back(
            {j["c"], j["r"], j["busy"], j["disabled"], {j["x"].get<float>(), j["y"].get<float>()}});
    return cells;
}

std::vector<AutoplayBot::Piece> AutoplayBot::ReadTray(const nlohmann::json& state) {
    std::vector<Piece> tray;
    if (!state.contains("tray")) return tray;
    for (const auto& j : state["tray"]) {
        // Skipping a held piece means that list positions here can differ from those in the state,
        // so Move::piece fits this list and not the state's.
        if (j.value("dragged", false)) continue;
        Piece p;
        // Without an id the piece gets -1, which CheckLastDrop does not record as failed.
        p.id = j.value("id", -1);
        p.anchor = j["anchor"];
        p.origin = {j["x"].get<float>(), j["y"].get<float>()};
        for (const auto& t : j["tiles"])
            p.offsets.push_back({{t["offset1"][0].get<float>(), t["offset1"][1].get<float>()},
                                 {t["offset2"][0].get<float>(), t["offset2"][1].get<float>()}});
        tray.push_back(std::move(p));
    }
    return tray;
}

std::optional<AutoplayBot::Move> AutoplayBot::BestMove(const std::vector<Cell>& cells,
                                                       const std::vector<Piece>& tray,
                                                       const Failures& failed) {
    const CellIndex index = IndexCells(cells);
    const auto lines = Lines(cells, index);
    std::optional<Move> best;
    for (int p = 0; p < static_cast<int>(tray.size()); ++p) {
        for (int l = 0; l < static_cast<int>(cells.size()); ++l) {
            // Failures are keyed by piece id, not by tray index, because indices shift as the tray
            // changes.
            if (failed.count({tray[p].id, l})) continue;
            auto targets = Targets(cells, index, tray[p], cells[l]);
            if (!targets) continue;
            // A fresh copy for each candidate, with the new tiles filled in: lines and neighbours
            // below are judged on the board as it would be after the drop, before completed lines
            // go.
            std::vector<char> busy(cells.size());
            for (size_t i = 0; i < cells.size(); ++i) busy[i] = cells[i].busy;
            for (int t : *targets) busy[t] = 1;
            // Lines completed now score most; nearly full lines are worth building towards.
            int cleared = 0;
            // The cube favours lines close to done: 8 of 9 filled adds about 0.70, 4 of 9 only
            // about 0.09. The division has no zero case because Lines drops empty lines.
            double progress = 0;
            for (const auto& line : lines) {
                int filled = 0;
                for (int i : line) filled += busy[i];
                if (filled == static_cast<int>(line.size()))
                    ++cleared;
                else
                    progress += std::pow(static_cast<double>(filled) / line.size(), 3);
            }
            // Prefer snug placements: neighbours of the new tiles that are already taken or off the board.
            double snug = 0;
            for (int t : *targets) {
                const Cell& cell = cells[t];
                const int dc[6] = {0, 0, 1, 1, -1, -1};
                const bool odd = cell.c & 1;
                // The side neighbours depend on the column's parity. Cell (4, 3) touches rows 2
                // and 3 of columns 3 and 5, while cell (5, 3) touches rows 3 and 4 of columns 4
                // and 6.
                const int drA[6] = {-1, 1, odd ? 0 : -1, odd ? 1 : 0, odd ? 0 : -1, odd ? 1 : 0};
                for (int k = 0; k < 6; ++k) {
                    auto it = index.find({cell.c + dc[k], cell.r + drA[k]});
                    // busy already holds the new tiles, so tiles of the piece that touch each
                    // other count as well.
                    if (it == index.end() || cells[it->second].disabled || busy[it->second]) snug += 1;
                }
            }
            // Squaring makes one line worth 1000 and two worth 4000. The progress of at most 27
            // lines adds less than 270 in total, so it mainly decides between moves that clear
            // equally many lines.
            double value = cleared * 1000.0 * cleared + progress * 10.0 + snug + targets->size() * 2.0;
            // Strictly greater, so a tie stays with the earlier piece and cell.
            if (!best || value > best->value) best = Move{p, l, value};
        }
    }
    return best;
}

void AutoplayBot::Click(Vec2 at) {
    // The reset also takes next back to 0, so playback begins with the new press.
    gesture_ = {};
    gesture_.steps = {{0, at}, {2, at}};
}

void AutoplayBot::Drag(Vec2 from, Vec2 to, double fps) {
    gesture_ = {};
    gesture_.steps.push_back({0, from});
    gesture_.steps.push_back({1, from + Vec2(0, DragStart)});
    // A smooth path, a few frames long, as a finger would go.
    const int steps = 8;
    Vec2 start = from + Vec2(0, DragStart);
    for (int i = 1; i <= steps; ++i) gesture_.steps.push_back({1, Vec2::Lerp(start, to, float(i) / steps)});
    // Hold still while the piece finishes rising (it rises at a speed in game time, so faster frame
    // rates need more frames), then let go.
    const int hold = std::max(8, static_cast<int>(std::ceil(0.13 * fps)));
    for (int i = 0; i < hold; ++i) gesture_.steps.push_back({1, to});
    gesture_.steps.push_back({2, to});
}

void AutoplayBot::PlayGesture(Game& game) {
    // Needs a step left to play; Tick checks this before calling.
    auto [action, at] = gesture_.steps[gesture_.next++];
    game.PushPointer(action == 0 ? InputAction::Down : action == 1 ? InputAction::Move : InputAction::Up, at);
}

// Queues a click on the first matching button that is visible and enabled; later Ticks play it.
// True means a button was found, which lets callers chain names with || and press just one.
bool AutoplayBot::PressButton(const nlohmann::json& state, const char* name) {
    for (const auto& b : state["buttons"])
        if (b["name"] == name && b["visible"].get<bool>() && b["interactable"].get<bool>()) {
            Click({b["x"].get<float>(), b["y"].get<float>()});
            return true;
        }
    return false;
}

void AutoplayBot::CheckLastDrop(const std::vector<Piece>& tray) {
    if (!pendingDrop_) return;
    // Copied out before the reset, so each drop is judged once.
    const auto [id, landing] = *pendingDrop_;
    pendingDrop_.reset();
    const bool stillThere =
        std::any_of(tray.begin(), tray.end(), [id = id](const Piece& p) { return p.id == id; });
    if (id >= 0 && stillThere)
        failed_.insert({id, landing});  // let go and sent back: not this way again
    else
        failed_.clear();  // the board changed; every placement is worth a try again
}

// An empty result hands the decision on to the scene logic in Tick, true means keep going, and
// false means the bot is done.
std::optional<bool> AutoplayBot::DriveServerScreens(Game& game) {
    auto* remote = dynamic_cast<RemoteTournamentPlatform*>(&TournamentPlatform::Current());
    if (!remote) return std::nullopt;
    using Screen = RemoteTournamentPlatform::Screen;
    const Options& options = game.GetOptions();
    cooldown_ = 20;
    switch (remote->CurrentScreen()) {
        case Screen::None:
            return std::nullopt;
        case Screen::SignIn: {
            const SignInModel& signIn = remote->SignInScreen();
            if (signIn.busy) return true;
            if (signIn.fault && signIn.fault->canRetry)
                remote->Retry();
            else if (signIn.fault)
                return false;  // the server refuses a guest: nothing to play
            else
                remote->CreateGuest(signIn.suggestedName.empty()
                                        ? "Bot " + std::to_string(random_.Below(100000))
                                        : signIn.suggestedName);
            return true;
        }
        case Screen::Lobby: {
            const RemoteLobbyModel& lobby = remote->Lobby();
            if (lobby.loading) return true;
            if (lobby.fault) {
                cooldown_ = static_cast<int>(options.fps);  // a second between looks at a server in trouble
                remote->Retry();
                return true;
            }
            std::optional<int64_t> pick;
            for (const auto& t : lobby.tournaments)
                if (!options.tournament || t.id == *options.tournament) {
                    pick = t.id;
                    break;
                }
            if (!pick) {
                cooldown_ = static_cast<int>(options.fps);
                remote->Refresh();  // not open yet: look again
                return true;
            }
            remote->SelectTournament(*pick);
            return true;
        }
        case Screen::Joining: {
            const JoiningModel& joining = remote->Joining();
            if (joining.busy) return true;
            if (!joining.fault)
                remote->ConfirmJoin();
            else if (joining.fault->canRetry)
                remote->Retry();
            else {
                Log::Error("autoplay cannot join tournament " + std::to_string(joining.tournament.id) + ": " +
                           joining.fault->message);
                return false;
            }
            return true;
        }
        case Screen::Results: {
            playedMatch_ = true;
            const auto now = std::chrono::steady_clock::now();
            // Set only once, so the time limit runs from the first look at the results. It counts
            // real time, not frames, since the answer comes from a server.
            if (!resultsSince_) resultsSince_ = now;
            if (remote->Results().phase == SubmissionPhase::Outcome) return false;
            if (now - *resultsSince_ > std::chrono::duration<double>(ResultWaitSeconds)) {
                Log::Warning("autoplay stops waiting for the result of match " +
                             std::to_string(remote->Results().match) + ": " + remote->Results().headline);
                return false;
            }
            return true;
        }
        case Screen::Leaderboard:
            remote->Back();
            return true;
    }
    return true;
}

// The order of the checks matters: a gesture must run to its release before anything else is
// decided, or a new press would replace it while the pointer is still down. The cooldown starts
// counting once the gesture has ended.
bool AutoplayBot::Tick(Game& game) {
    if (gesture_.next < gesture_.steps.size()) {
        PlayGesture(game);
        return true;
    }
    if (cooldown_ > 0) {
        --cooldown_;
        return true;
    }
    if (auto going = DriveServerScreens(game)) return *going;
    const nlohmann::json state = game.State();
    const std::string scene = state["scene"];
    const std::string screen = state["platform"]["screen"];
    cooldown_ = 20;  // let animations and fades settle between decisions
    // The comma drops the button's result: if the button was not ready, the bot looks again after
    // the cooldown.
    if (screen == "lobby") return PressButton(state, "lobby_play"), true;
    if (screen == "results") return PressButton(state, "results_leave"), true;
    if (scene == "Home") {
        if (playedMatch_) return false;
        PressButton(state, "tutorial_close") || PressButton(state, "play");
        return true;
    }
    if (scene == "GameOver") {
        playedMatch_ = true;
        PressButton(state, "submit");
        return true;
    }
    if (scene != "GamePlay") return true;
    playedMatch_ = true;
    const double fps = game.GetOptions().fps;
    // The button furthest along is tried first, so successive decisions press pause, then the end
    // button, then the confirmation.
    if (givingUp_) {
        // A tournament match asks to confirm the end.
        PressButton(state, "pause_end_confirm") || PressButton(state, "pause_end") ||
            PressButton(state, "pause");
        return true;
    }
    if (PressButton(state, "tutorial_close") || PressButton(state, "pause_continue")) return true;

    const auto cells = ReadCells(state);
    const auto tray = ReadTray(state);
    // Returning before CheckLastDrop keeps the pending drop for a state that shows both a board
    // and a tray.
    if (cells.empty() || tray.empty()) return true;
    CheckLastDrop(tray);
    // A piece that fits nowhere only clogs the tray: give it to the trash while trashes last.
    if (state.value("trashesLeft", 0) > 0 && tray.size() > 1)
        for (const Piece& piece : tray)
            if (!BestMove(cells, {piece}))
                for (const auto& b : state["buttons"])
                    if (b["name"] == "trash" && b["visible"].get<bool>()) {
                        // The BestMove call above leaves out failed_, so a piece goes to the trash
                        // here because no cell takes it, not because a drag was refused.
                        Drag(piece.origin, {b["x"].get<float>(), b["y"].get<float>()}, fps);
                        return true;
                    }
    if (auto move = BestMove(cells, tray, failed_)) {
        const Piece& piece = tray[move->piece];
        const Vec2 target = cells[move->landing].position;
        // The piece keeps its offset from the finger at the start of the drag and floats above it.
        // The drag begins DragStart above the press, so that is the offset the piece keeps.
        const Vec2 press = piece.origin;
        // With a target at y = 1000 the finger ends at 1000 + 16 - 288 = 728. The piece trails the
        // finger by 16 and floats 288 above it, so it hangs at 728 - 16 + 288 = 1000.
        Drag(press, target + Vec2(0, DragStart - LiftPixels), fps);
        pendingDrop_ = std::pair{piece.id, move->landing};
        // Replaces the 20 set above; the count starts once the drag has been played out.
        cooldown_ = varied_ ? 12 + static_cast<int>(random_.Below(36)) : 12;
        lastPlacementFrame_ = game.GetEngine().FrameCount();
        return true;
    }
    // Nothing fits: renew the tray, or give a piece to the trash.
    if (state.value("shufflesLeft", 0) > 0 && PressButton(state, "shuffle")) return true;
    if (state.value("trashesLeft", 0) > 0)
        for (const auto& b : state["buttons"])
            if (b["name"] == "trash" && b["visible"].get<bool>()) {
                const Piece& piece = tray[random_.Below(static_cast<uint32_t>(tray.size()))];
                Drag(piece.origin, {b["x"].get<float>(), b["y"].get<float>()}, fps);
                return true;
            }
    // Moves that look possible but would not land leave the match with no end: end it by hand.
    if (!failed_.empty()) {
        // Stays set, so later decisions on the board go through the pause panel and plan no more
        // placements.
        givingUp_ = true;
        PressButton(state, "pause");
    }
    return true;  // wait for the end of moves
}

}  // namespace tess
