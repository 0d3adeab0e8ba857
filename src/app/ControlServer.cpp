/*
 * Runs a session in which a client drives the game by text lines, with a JSON command in and a
 * JSON answer out. Serve reads the lines and writes the answers, Handle checks and carries out a
 * single command, and Step moves the game on, letting the bot of an autoplay run act before each
 * frame. Frames run only in answer to a step command, so input sent between steps waits for the
 * next one. A refused command gets an error answer and the session goes on. Heap calls made during
 * steps add up in frameHeapCalls_, which the state command reports.
 */
#include "app/ControlServer.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "app/Game.h"
#include "platform/core/Engine.h"
#include "platform/core/HeapCounter.h"
#include "platform/core/Log.h"
#include "platform/ui/Input.h"
#include "replay/BoundedLines.h"
#include "replay/InputLog.h"

namespace tess {

namespace {
using nlohmann::json;

json Fail(Game& game, const std::string& error) {
    return {{"ok", false}, {"frame", game.GetEngine().FrameCount()}, {"error", error}};
}

// The key names a keyboard gives the game (lower case, as the window's event pump names them).
bool IsKnownKey(const std::string& key) {
    static const char* const named[] = {"escape",     "space",       "return",    "backspace",  "tab",
                                        "left",       "right",       "up",        "down",       "delete",
                                        "insert",     "home",        "end",       "pageup",     "pagedown",
                                        "left shift", "right shift", "left ctrl", "right ctrl", "left alt",
                                        "right alt",  "capslock"};
    std::string k = key;
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // isgraph leaves out the blank, which goes by the name "space" instead.
    if (k.size() == 1) return std::isgraph(static_cast<unsigned char>(k[0])) != 0;  // letters, digits, signs
    // A lone f has already returned above, so stoi gets one or two digits and cannot throw. f1 to
    // f24 pass; f0 and f25 do not.
    if (k.size() <= 3 && k[0] == 'f' &&
        std::all_of(k.begin() + 1, k.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int n = std::stoi(k.substr(1));
        return n >= 1 && n <= 24;
    }
    return std::find(std::begin(named), std::end(named), k) != std::end(named);
}

// What an answer may echo of the client's own text: enough to recognise it, never all of it.
std::string Excerpt(const std::string& text) {
    constexpr size_t Max = 40;
    if (text.size() <= Max) return text;
    // Steps back while the first byte to be cut off lies inside a character. With a two-byte
    // character at bytes 39 and 40 the cut moves from 40 to 39, so the whole character goes. Half
    // a character would make dump throw when Serve writes the answer.
    size_t cut = Max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;  // whole UTF-8 characters
    return text.substr(0, cut) + "...";
}

// On a missing or non-numeric key, out keeps the caller's value.
bool ReadNumber(const json& cmd, const char* key, double& out) {
    auto it = cmd.find(key);
    if (it == cmd.end() || !it->is_number()) return false;
    out = it->get<double>();
    return std::isfinite(out);
}

std::optional<InputAction> ReadAction(const json& cmd, bool allowMove) {
    auto it = cmd.find("action");
    if (it == cmd.end() || !it->is_string()) return std::nullopt;
    const std::string a = it->get<std::string>();
    if (a == "down") return InputAction::Down;
    if (a == "up") return InputAction::Up;
    if (a == "move" && allowMove) return InputAction::Move;
    return std::nullopt;
}
}  // namespace

ControlServer::ControlServer(Game& game) : game_(game) {
    if (game_.GetOptions().autoplay)
        bot_.emplace(AutoplayBot::ForRun(game_.GetOptions().autoplaySeed, game_.Seed()));
}

// With a bot, frames go one at a time so that the input it queues is there before the frame runs.
// That loop may stop short of the count asked for when the game finishes or a stop signal comes;
// the frame number in the answer shows how far it got.
void ControlServer::Step(int64_t frames) {
    if (!bot_) return game_.StepFrames(frames);
    for (int64_t i = 0; i < frames && !game_.Finished() && !Game::StopSignal(); ++i) {
        // Once the bot is done the frames go on without it: the client decides when the session ends.
        if (!botDone_ && !bot_->Tick(game_)) botDone_ = true;
        game_.StepOnce();
    }
}

json ControlServer::Handle(const std::string& line, bool& quit) {
    // The false turns exceptions off: broken JSON comes back as a discarded value and is answered
    // like other bad commands.
    json cmd = json::parse(line, nullptr, false);
    if (cmd.is_discarded() || !cmd.is_object()) return Fail(game_, "malformed command: not a JSON object");
    auto name = cmd.find("cmd");
    if (name == cmd.end() || !name->is_string()) return Fail(game_, "missing \"cmd\"");
    const std::string c = name->get<std::string>();
    Engine& engine = game_.GetEngine();

    if (c == "step") {
        // Read as a double so that 2.5 and 1e30 can be refused before the cast to an integer.
        // Without "frames" one frame is run, and 0 is accepted.
        double frames = 1;
        if (cmd.contains("frames") && (!ReadNumber(cmd, "frames", frames) || frames < 0 ||
                                       frames > double(Options::MaxFrames) || frames != std::floor(frames)))
            return Fail(game_, "\"frames\" must be a whole number from 0 to 10000000");
        // What the frames themselves allocate (game, libraries and SDL), apart from the protocol's own work.
        HeapCounter::Watch(true);
        const HeapCalls before = HeapCounter::SoFar();
        Step(static_cast<int64_t>(frames));
        // Taken before the answer is built, since that allocates too.
        const HeapCalls calls = HeapCounter::SoFar() - before;
        HeapCounter::Watch(false);
        frameHeapCalls_ += calls;
        json answer = {{"ok", true}, {"frame", engine.FrameCount()}};
        if (HeapCounter::Available()) {
            answer["heapCalls"] = calls.all;
            answer["sdlHeapCalls"] = calls.sdl;
        }
        return answer;
    } else if ((c == "pointer" || c == "key") && game_.FrameInputFull()) {
        // This test must stand ahead of the pointer and key branches, which would otherwise take
        // the command first.
        return Fail(game_, "too much input for one frame; step first");
    } else if (c == "pointer") {
        auto action = ReadAction(cmd, true);
        double x = 0, y = 0;
        if (!action) return Fail(game_, "\"action\" must be down, move or up");
        if (!ReadNumber(cmd, "x", x) || !ReadNumber(cmd, "y", y))
            return Fail(game_, "\"x\" and \"y\" must be numbers");
        // Checked as doubles: a float would turn 1e39 into infinity before the check.
        const double w = Game::ReferenceWidth, h = Game::ReferenceHeight;
        // Positions off the screen are allowed up to one screen size on each side, so a drag may
        // leave the screen.
        if (x < -w || x > 2 * w || y < -h || y > 2 * h ||
            !game_.PushPointer(*action, Vec2(static_cast<float>(x), static_cast<float>(y))))
            return Fail(game_, "\"x\" and \"y\" must be within one screen of the screen (reference pixels)");
    } else if (c == "key") {
        auto action = ReadAction(cmd, false);
        auto key = cmd.find("key");
        if (!action) return Fail(game_, "\"action\" must be down or up");
        if (key == cmd.end() || !key->is_string() || !InputLog::IsKeyName(key->get<std::string>()) ||
            !IsKnownKey(key->get<std::string>()))
            return Fail(game_, "\"key\" must be a key name such as escape, space, return, u or f1");
        if (!game_.PushKey(*action, key->get<std::string>()))
            return Fail(game_, "too many keys held down; release one first");
    } else if (c == "text") {
        // Typed into the text field that has the keyboard, as a phone's keyboard hands it over.
        auto text = cmd.find("text");
        if (text == cmd.end() || !text->is_string() || text->get<std::string>().empty() ||
            text->get<std::string>().size() > MaxTextBytes)
            return Fail(game_,
                        "\"text\" must be a string of 1 to " + std::to_string(MaxTextBytes) + " bytes");
        if (!game_.PushText(text->get<std::string>()))
            return Fail(game_, "too much text for one frame; step first");
    } else if (c == "app") {
        auto a = cmd.find("action");
        if (a == cmd.end() || !a->is_string() || (*a != "pause" && *a != "resume"))
            return Fail(game_, "\"action\" must be pause or resume");
        game_.SetApplicationPaused(*a == "pause");
    } else if (c == "state") {
        json state = game_.State();
        state["ok"] = true;
        // Lets the client see that the bot has finished, since frames go on without it.
        if (bot_) state["autoplay"] = {{"done", botDone_}};
        // Heap calls made inside the frames stepped so far (null where they are not counted).
        state["heapCalls"] = HeapCounter::Available() ? json(frameHeapCalls_.all) : json();
        state["sdlHeapCalls"] = HeapCounter::Available() ? json(frameHeapCalls_.sdl) : json();
        return state;
    } else if (c == "screenshot") {
        auto path = cmd.find("path");
        if (path == cmd.end() || !path->is_string() || path->get<std::string>().empty())
            return Fail(game_, "\"path\" must be a file name");
        if (!game_.Screenshot(path->get<std::string>())) return Fail(game_, "could not write the screenshot");
    } else if (c == "quit") {
        // Only sets the flag; Serve still writes the answer below before its loop ends.
        quit = true;
    } else {
        return Fail(game_, "unknown command \"" + Excerpt(c) + "\"");
    }
    // Shared answer of the commands that succeed without a result of their own; step and state
    // have returned earlier.
    return {{"ok", true}, {"frame", engine.FrameCount()}};
}

int ControlServer::Serve(std::istream& in, std::ostream& out) {
    std::string line;
    bool quit = false;
    while (!quit && !Game::StopSignal()) {
        const BoundedLines::Result read = BoundedLines::Next(in, line, MaxLineBytes);
        if (read == BoundedLines::Result::End) break;
        if (read == BoundedLines::Result::TooLong) {
            out << Fail(game_, "command line longer than " + std::to_string(MaxLineBytes) + " bytes").dump()
                << '\n';
        } else {
            // Blank lines get no answer at all, so a client that matches answers to lines must not
            // count them.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            out << Handle(line, quit).dump() << '\n';
        }
        // The client may wait for this answer before it sends more; left in the buffer, it would
        // keep both sides waiting.
        out.flush();
        if (!out) {
            // The client closed its end: nobody is left to answer, so the session is over.
            Log::Warning("the control client closed its end; stopping");
            break;
        }
        // Tested after the answer is out, so the command that finished the game is still answered.
        if (game_.Finished()) break;
    }
    return 0;
}

}  // namespace tess
