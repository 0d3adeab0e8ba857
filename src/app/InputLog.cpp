/*
 * Writes a run's input as text, one JSON object to a line, and reads it back. A log starts with a
 * header line, goes on with match seeds and those frames where something happened, and closes with
 * an end line. Recording opens a file or a memory buffer first, then sends each line through
 * WriteLine to whichever Out picks; with neither open, records are dropped silently. Parse takes
 * the same lines into frames_ and matchSeeds_, and FrameFor then looks frames up by number. ToJson
 * and FromJson, like HeaderJson and Parse, must agree on every key.
 */
#include "app/InputLog.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace tess {

namespace {
const char* ActionName(InputAction a) {
    switch (a) {
        case InputAction::Down: return "down";
        case InputAction::Up: return "up";
        case InputAction::Move: return "move";
    }
    // Reached only by a value outside the enum; it is logged as a move, so the line still loads.
    return "move";
}
// The inverse of ActionName: a word added there has to be added here, or logs holding it stop
// loading.
std::optional<InputAction> ActionFrom(const std::string& s) {
    if (s == "down") return InputAction::Down;
    if (s == "up") return InputAction::Up;
    if (s == "move") return InputAction::Move;
    return std::nullopt;
}
}  // namespace

// Built on the first call and shared afterwards, so the returned reference stays valid for
// callers.
const std::vector<std::pair<std::string, char>>& InputLog::TrackedPreferences() {
    // i: int, f: float.
    static const std::vector<std::pair<std::string, char>> keys = {
        {"HighScore", 'i'},   {"IsFirstLaunch", 'i'}, {"ShouldShowTutorialOnStart", 'i'},
        {"IsSoundsMuted", 'i'}, {"IsMusicMuted", 'i'},  {"SoundVolume", 'f'},
        {"MusicVolume", 'f'}};
    return keys;
}

// "k" tells the kinds apart, and FromJson reads it first to know which other keys to demand. A
// touch is a pointer event plus its finger id.
nlohmann::json InputLog::ToJson(const InputEvent& e) {
    nlohmann::json j;
    switch (e.kind) {
        case InputEvent::Kind::Pointer:
            j = {{"k", "p"}, {"a", ActionName(e.action)}, {"x", e.position.x}, {"y", e.position.y}};
            break;
        case InputEvent::Kind::Touch:
            j = {{"k", "t"}, {"a", ActionName(e.action)}, {"id", e.fingerId}, {"x", e.position.x}, {"y", e.position.y}};
            break;
        case InputEvent::Kind::Key: j = {{"k", "k"}, {"a", ActionName(e.action)}, {"key", e.key}}; break;
        case InputEvent::Kind::Gyro:
            j = {{"k", "g"}, {"q", {e.attitude.x, e.attitude.y, e.attitude.z, e.attitude.w}}};
            break;
    }
    return j;
}

std::optional<InputEvent> InputLog::FromJson(const nlohmann::json& j) {
    // The log is const here, and reading an absent key of a const object is undefined, so each key
    // is tested with contains before it is read.
    if (!j.is_object() || !j.contains("k") || !j["k"].is_string()) return std::nullopt;
    InputEvent e;
    const std::string k = j["k"];
    InputAction action = InputAction::Move;
    // Keeps a missing or unknown action apart from a real "move", which is also the starting
    // value. Gyro events carry no action and ignore it.
    bool hasAction = false;
    if (j.contains("a") && j["a"].is_string())
        if (auto a = ActionFrom(j["a"])) {
            action = *a;
            hasAction = true;
        }
    // JSON has no infinity or NaN and the library writes them as null, so a position logged that
    // way is refused here as not a number.
    auto number = [&](const char* key) -> std::optional<float> {
        if (!j.contains(key) || !j[key].is_number()) return std::nullopt;
        return j[key].get<float>();
    };
    if (k == "p" || k == "t") {
        auto x = number("x"), y = number("y");
        if (!hasAction || !x || !y) return std::nullopt;
        e.kind = k == "p" ? InputEvent::Kind::Pointer : InputEvent::Kind::Touch;
        e.action = action;
        e.position = {*x, *y};
        if (k == "t") {
            if (!j.contains("id") || !j["id"].is_number_integer()) return std::nullopt;
            e.fingerId = j["id"];
        }
    } else if (k == "k") {
        if (!hasAction || !j.contains("key") || !j["key"].is_string()) return std::nullopt;
        e.kind = InputEvent::Kind::Key;
        e.action = action;
        e.key = j["key"];
    } else if (k == "g") {
        if (!j.contains("q") || !j["q"].is_array() || j["q"].size() != 4) return std::nullopt;
        e.kind = InputEvent::Kind::Gyro;
        e.attitude = {j["q"][0].get<float>(), j["q"][1].get<float>(), j["q"][2].get<float>(), j["q"][3].get<float>()};
    } else {
        return std::nullopt;
    }
    return e;
}

namespace {
nlohmann::json HeaderJson(const InputLog::Header& header) {
    nlohmann::json h = {{"tessaroo", "input-log"}, {"version", 1}, {"seed", header.seed},
                        {"dev", header.dev},        {"fps", header.fps},  {"prefs", header.prefs}};
    // Left out entirely when there are none, so a loaded header also has no rules rather than a
    // null.
    if (header.rules) h["rules"] = *header.rules;
    return h;
}
}  // namespace

// Memory wins over the file. Null means nothing is being recorded, which the Record methods and
// Finish test before doing any work.
std::ostream* InputLog::Out() {
    if (inMemory_) return &memory_;
    return file_.is_open() ? &file_ : nullptr;
}

void InputLog::WriteLine(const std::string& line) {
    if (std::ostream* out = Out()) *out << line << '\n';
}

bool InputLog::OpenForWriting(const std::filesystem::path& file, const Header& header) {
    file_.open(file, std::ios::out | std::ios::trunc);
    if (!file_) {
        Log::Error("cannot write the input log " + file.string());
        return false;
    }
    // Set only once the file is open; after a failure Out stays null and later records do nothing.
    header_ = header;
    WriteLine(HeaderJson(header).dump());
    return true;
}

void InputLog::OpenInMemory(const Header& header) {
    header_ = header;
    inMemory_ = true;
    // Drops what an earlier recording left, so the header is again the first line.
    memory_.str({});
    WriteLine(HeaderJson(header).dump());
}

// Empty when the frame has neither input nor a pause change, so quiet frames cost no line. A pause
// alone on frame 12 gives {"app":"pause","f":12}, without an "e" list.
std::string InputLog::FrameLine(int64_t frame, const std::vector<InputEvent>& events, std::optional<bool> appPaused) {
    if (events.empty() && !appPaused) return {};
    nlohmann::json line = {{"f", frame}};
    if (!events.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const InputEvent& e : events) list.push_back(ToJson(e));
        line["e"] = std::move(list);
    }
    if (appPaused) line["app"] = *appPaused ? "pause" : "resume";
    return line.dump();
}

void InputLog::RecordFrame(int64_t frame, const std::vector<InputEvent>& events, std::optional<bool> appPaused) {
    if (!Out() || (events.empty() && !appPaused)) return;
    WriteLine(FrameLine(frame, events, appPaused));
}

void InputLog::RecordMatchSeed(uint64_t seed) {
    if (!Out()) return;
    WriteLine(nlohmann::json{{"seed", seed}}.dump());
}

// Closing the file or clearing inMemory_ makes Out null, so later records and a second Finish do
// nothing. A log in memory must be taken with Snapshot before this, as Snapshot returns an empty
// string afterwards.
void InputLog::Finish(int64_t lastFrame) {
    if (!Out()) return;
    WriteLine(EndLine(lastFrame));
    if (file_.is_open()) file_.close();
    inMemory_ = false;
}

void InputLog::Flush() {
    if (file_.is_open()) file_.flush();
}

std::string InputLog::EndLine(int64_t lastFrame) { return nlohmann::json{{"end", lastFrame}}.dump(); }

// The end line goes on a copy, so recording can continue after it. lastLine lets the caller add a
// line not yet recorded, such as one from FrameLine.
std::string InputLog::Snapshot(int64_t lastFrame, const std::string& lastLine) const {
    if (!inMemory_) return {};
    std::string text = memory_.str();
    if (!lastLine.empty()) text += lastLine + "\n";
    return text + EndLine(lastFrame) + "\n";
}

std::optional<InputLog> InputLog::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the input log " + file.string();
        return std::nullopt;
    }
    return Parse(in, file.string(), error);
}

std::optional<InputLog> InputLog::Parse(std::istream& in, const std::string& name, std::string& error) {
    InputLog log;
    std::string line;
    // Blank lines are counted though skipped, so an error names the line as an editor shows it.
    int number = 0;
    bool sawHeader = false, sawEnd = false;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        // With exceptions off, broken JSON comes back as a discarded value, tested below.
        auto j = nlohmann::json::parse(line, nullptr, false);
        auto bad = [&](const std::string& what) {
            error = name + ":" + std::to_string(number) + ": " + what;
            return std::nullopt;
        };
        if (j.is_discarded() || !j.is_object()) return bad("not a JSON object");
        if (!sawHeader) {
            if (j.value("tessaroo", "") != "input-log" || j.value("version", 0) != 1)
                return bad("not a Tessaroo input log");
            // Reading an absent key here inserts a null, which fails its type test, so a header
            // without "fps" is refused too. A negative seed is not unsigned and fails as well.
            if (!j["seed"].is_number_unsigned() || !j["dev"].is_boolean() || !j["fps"].is_number())
                return bad("bad header");
            log.header_.seed = j["seed"];
            log.header_.dev = j["dev"];
            log.header_.fps = j["fps"];
            if (j.contains("rules")) log.header_.rules = j["rules"];
            if (j.contains("prefs") && j["prefs"].is_object())
                for (auto& [k, v] : j["prefs"].items()) log.header_.prefs[k] = v;
            sawHeader = true;
            continue;
        }
        if (j.contains("end")) {
            if (!j["end"].is_number_integer()) return bad("bad end line");
            log.lastFrame_ = j["end"];
            sawEnd = true;
            // Whatever follows the end line is not read.
            break;
        }
        // Match seeds are kept in file order, without the frame they came at.
        if (j.contains("seed") && !j.contains("f")) {
            if (!j["seed"].is_number_unsigned()) return bad("bad match seed");
            log.matchSeeds_.push_back(j["seed"]);
            continue;
        }
        if (!j.contains("f") || !j["f"].is_number_integer()) return bad("frame line without \"f\"");
        Frame f;
        f.frame = j["f"];
        // Strictly rising numbers are what FrameFor's binary search relies on; a second line for
        // frame 5 is refused like a step back to 4.
        if (!log.frames_.empty() && f.frame <= log.frames_.back().frame) return bad("frames out of order");
        if (j.contains("e")) {
            if (!j["e"].is_array()) return bad("\"e\" must be a list");
            for (auto& ev : j["e"]) {
                auto e = FromJson(ev);
                if (!e) return bad("bad input event");
                f.events.push_back(*e);
            }
        }
        if (j.contains("app")) {
            if (j["app"] != "pause" && j["app"] != "resume") return bad("bad \"app\"");
            f.appPaused = j["app"] == "pause";
        }
        log.frames_.push_back(std::move(f));
    }
    if (!sawHeader) {
        error = name + ": empty input log";
        return std::nullopt;
    }
    // A log cut off before its end line still loads and ends on its last recorded frame, or 0 with
    // none; quiet frames after that are lost.
    if (!sawEnd) log.lastFrame_ = log.frames_.empty() ? 0 : log.frames_.back().frame;
    return log;
}

const InputLog::Frame* InputLog::FrameFor(int64_t frame) const {
    // Finds the first frame not below the one asked for, then checks for an exact match. With
    // frames 3, 7 and 10, asking for 7 finds it, while 8 lands on 10 and gives null, meaning no
    // input. The pointer is into frames_ and lives no longer than the log.
    auto it = std::lower_bound(frames_.begin(), frames_.end(), frame,
                               [](const Frame& f, int64_t n) { return f.frame < n; });
    return it != frames_.end() && it->frame == frame ? &*it : nullptr;
}

}  // namespace tess
